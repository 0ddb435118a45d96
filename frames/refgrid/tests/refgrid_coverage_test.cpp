// The GRF that refgrid writes must hold every corner of every input frame:
// the table is read back, the grid built from its keywords with the WCS
// library, and each frame's corners mapped onto it independently of
// refgrid's own arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames/refgrid/refgrid_ctypes.h"
#include "frames/refgrid/refgrid_derive.h"
#include "frames/refgrid/refgrid_input.h"
#include "frames/refgrid/tests/multi_frame_fixture.h"
#include "support/output/output_file.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/tables/grf_readback.h"

namespace {

using skyweave::synth::TempDir;
using skyweave::testing::frame_at;
using skyweave::testing::MultiFrameRow;

constexpr double kDegToRad = M_PI / 180.0;
// Rounding of the table's printed values (CRVAL to 1e-6 deg, CDELT to six
// digits) moves corners by far less than this.
constexpr double kEdgeTolerancePx = 1e-3;

struct Layout {
  Layout(const char* n, std::vector<MultiFrameRow> f, double padding = 0.0, int pad = 0)
      : name(n), frames(std::move(f)), padding_arcsec(padding), expected_pad(pad) {}
  const char* name;
  std::vector<MultiFrameRow> frames;
  double padding_arcsec;
  int expected_pad;
  FixedRotation fixed;
  std::string system = "J2000";
  int equinox = 2000;
  bool near_ra_zero = false;
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.name; }

// A grid of nx x ny frames `step` degrees apart on the sky around (ra, dec).
std::vector<MultiFrameRow> mosaic(int nx, int ny, double ra, double dec, double step,
                                  double crota2 = 0.0) {
  std::vector<MultiFrameRow> rows;
  for (int j = 0; j < ny; ++j)
    for (int i = 0; i < nx; ++i) {
      const double dx = (i - (nx - 1) / 2.0) * step, dy = (j - (ny - 1) / 2.0) * step;
      rows.push_back(frame_at(static_cast<int>(rows.size()) + 1,
                              ra + dx / std::cos(dec * kDegToRad), dec + dy, crota2));
    }
  return rows;
}

// Five frames whose centres lie on a line at `angle` degrees to the first
// pixel axis of an unrotated grid (the axis along which R.A. falls).
std::vector<MultiFrameRow> line_of_frames(double ra, double dec, double angle) {
  std::vector<MultiFrameRow> rows;
  for (int t = -2; t <= 2; ++t) {
    const double along = 0.6 * t;
    const double east = -along * std::cos(angle * kDegToRad);
    const double north = along * std::sin(angle * kDegToRad);
    rows.push_back(frame_at(t + 3, ra + east / std::cos(dec * kDegToRad), dec + north));
  }
  return rows;
}

std::vector<Layout> layouts() {
  std::vector<Layout> v;
  v.push_back({"one_frame_rotated_20", {frame_at(1, 150.1, 2.2, 20.0)}});
  v.push_back({"mosaic_3x3", mosaic(3, 3, 150.1, 30.0, 0.3)});
  v.push_back({"straddling_ra_zero", {frame_at(1, 359.9, 0.0), frame_at(2, 0.1, 0.0)}});
  v.back().near_ra_zero = true;
  v.push_back({"five_centres_on_30_degree_line", line_of_frames(80.0, 10.0, 30.0)});
  v.push_back({"four_frames_at_170", mosaic(2, 2, 210.0, -40.0, 0.3, 170.0)});
  v.push_back({"padding_10_arcsec", {frame_at(1, 45.0, 60.0)}, 10.0, 8});
  v.push_back({"fixed_rotation_60", mosaic(3, 3, 150.1, 30.0, 0.3)});
  v.back().fixed.given = 1;
  v.back().fixed.value = 60.0;
  v.push_back({"galactic_grid", mosaic(3, 3, 266.4, -28.9, 0.3)});
  v.back().system = "Galactic";
  v.push_back({"equatorial_name_reads_as_j2000", mosaic(3, 3, 150.1, 30.0, 0.3)});
  v.back().system = "Equatorial";
  v.push_back({"b1950_grid", mosaic(2, 2, 10.0, 41.0, 0.3)});
  v.back().system = "B1950";
  v.back().equinox = 1950;
  return v;
}

// Runs the derivation as the program does: table in, GRF table out.
int derive(const Layout& l, const std::string& table, const std::string& grf) {
  skyweave::forget_input_files();  // each derivation is a run of its own
  skyweave::forget_output_files();
  skyweave::synth::write_text_file(table, skyweave::testing::multi_frame_table(l.frames));
  FrameList frames;
  if (!read_input_file(table, 0, &frames)) return 0;
  RefgridSettings s;
  s.edge_padding = l.padding_arcsec;
  s.coord_system = l.system;
  s.equinox = l.equinox;
  s.crota2 = l.fixed;
  s.grf_name = grf;
  if (set_ctypes(&s.projection, &s.coord_system, &s.ctype1, &s.ctype2) != 0) return 0;
  return do_refgrid_proc(&frames, s);
}

struct Extent {
  double min_x = 1e300, max_x = -1e300, min_y = 1e300, max_y = -1e300;
};

// Every frame corner in GRF pixels, through the library alone.
Extent map_corners(const Layout& l, WorldCoor* grf) {
  Extent e;
  for (const MultiFrameRow& f : l.frames) {
    const skyweave::WcsPtr w(wcskinit(f.naxis1, f.naxis2, const_cast<char*>("RA---TAN"),
                                      const_cast<char*>("DEC--TAN"), f.crpix1, f.crpix2, f.crval1,
                                      f.crval2, nullptr, f.cdelt1, f.cdelt2, f.crota2, 2000, 0.0));
    EXPECT_NE(w, nullptr);
    if (w == nullptr) continue;
    wcsoutinit(w.get(), grf->radecsys);
    const double xs[2] = {0.5, f.naxis1 + 0.5}, ys[2] = {0.5, f.naxis2 + 0.5};
    for (double px : xs)
      for (double py : ys) {
        double lon = 0.0, lat = 0.0, x = 0.0, y = 0.0;
        int off = 0;
        pix2wcs(w.get(), px, py, &lon, &lat);
        wcs2pix(grf, lon, lat, &x, &y, &off);
        EXPECT_NE(off, 1) << "frame " << f.image_id << " corner not mappable";
        e.min_x = std::fmin(e.min_x, x), e.max_x = std::fmax(e.max_x, x);
        e.min_y = std::fmin(e.min_y, y), e.max_y = std::fmax(e.max_y, y);
      }
  }
  return e;
}

class GrfCoverage : public ::testing::TestWithParam<Layout> {};

TEST_P(GrfCoverage, EveryInputCornerLiesOnTheGridAndTheBoxIsTight) {
  const Layout& l = GetParam();
  TempDir dir;
  ASSERT_NE(derive(l, dir.file("frames.tbl"), dir.file("grf.tbl")), 0);
  const skyweave::testing::GrfReadback g = skyweave::testing::read_grf_table(dir.file("grf.tbl"));
  ASSERT_TRUE(g.opened);
  const skyweave::WcsPtr grf = skyweave::testing::grf_wcs_from_table(g);
  ASSERT_NE(grf, nullptr);
  const Extent e = map_corners(l, grf.get());

  const double nx = g.integer("NAXIS1"), ny = g.integer("NAXIS2");
  EXPECT_GE(e.min_x, 0.5 - kEdgeTolerancePx);
  EXPECT_LE(e.max_x, nx + 0.5 + kEdgeTolerancePx);
  EXPECT_GE(e.min_y, 0.5 - kEdgeTolerancePx);
  EXPECT_LE(e.max_y, ny + 0.5 + kEdgeTolerancePx);
  // Tight: each edge has a corner within one pixel (plus the padding).
  const double slack = l.expected_pad + 1.0;
  EXPECT_LT(e.min_x - 0.5, slack);
  EXPECT_LT(nx + 0.5 - e.max_x, slack);
  EXPECT_LT(e.min_y - 0.5, slack);
  EXPECT_LT(ny + 0.5 - e.max_y, slack);
  if (l.expected_pad > 0) {
    EXPECT_GE(e.min_x - 0.5, l.expected_pad - kEdgeTolerancePx);
    EXPECT_GE(ny + 0.5 - e.max_y, l.expected_pad - kEdgeTolerancePx);
  }

  const double crota2 = g.real("CROTA2");
  if (l.fixed.given) {
    EXPECT_DOUBLE_EQ(crota2, l.fixed.value);
  } else {
    EXPECT_GE(crota2, -45.0);
    EXPECT_LT(crota2, 45.0);
  }
  if (l.near_ra_zero) {
    const double ra = g.real("CRVAL1");
    EXPECT_LT(std::fmin(ra, 360.0 - ra), 0.01) << "CRVAL1 = " << ra;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, GrfCoverage, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                           return std::string(info.param.name);
                         });

// Padding adds whole pixels on every side and moves nothing else.
TEST(GrfPadding, TenArcsecAtTheHalcyonScaleIsEightPixelsASide) {
  const Layout plain{"plain", {frame_at(1, 45.0, 60.0)}};
  Layout padded = plain;
  padded.padding_arcsec = 10.0;
  TempDir dir;
  ASSERT_NE(derive(plain, dir.file("a.tbl"), dir.file("plain.grf")), 0);
  ASSERT_NE(derive(padded, dir.file("b.tbl"), dir.file("padded.grf")), 0);
  const auto a = skyweave::testing::read_grf_table(dir.file("plain.grf"));
  const auto b = skyweave::testing::read_grf_table(dir.file("padded.grf"));
  EXPECT_EQ(b.integer("NAXIS1"), a.integer("NAXIS1") + 16);
  EXPECT_EQ(b.integer("NAXIS2"), a.integer("NAXIS2") + 16);
  EXPECT_DOUBLE_EQ(b.real("CRPIX1"), a.real("CRPIX1") + 8);
  EXPECT_DOUBLE_EQ(b.real("CRPIX2"), a.real("CRPIX2") + 8);
  EXPECT_EQ(b.text("CRVAL1"), a.text("CRVAL1"));
  EXPECT_EQ(b.text("CRVAL2"), a.text("CRVAL2"));
}

// A single frame: the grid takes its rotation and is centred on it, one
// pixel larger than its span at most.
TEST(GrfSingleFrame, TakesTheFrameRotationAndCentre) {
  const Layout l{"one", {frame_at(1, 150.1, 2.2, 20.0, 800)}};
  TempDir dir;
  ASSERT_EQ(derive(l, dir.file("f.tbl"), dir.file("g.tbl")), 1);
  const auto g = skyweave::testing::read_grf_table(dir.file("g.tbl"));
  EXPECT_NEAR(g.real("CROTA2"), 20.0, 1e-5);
  EXPECT_NEAR(g.real("CRVAL1"), 150.1, 1e-6);
  EXPECT_NEAR(g.real("CRVAL2"), 2.2, 1e-6);
  EXPECT_GE(g.integer("NAXIS1"), 800);
  EXPECT_LE(g.integer("NAXIS1"), 801);
  EXPECT_GE(g.integer("NAXIS2"), 800);
  EXPECT_LE(g.integer("NAXIS2"), 801);
}

// "Equatorial" names the J2000 grid: the same values as "J2000", only the
// COORDINATE_SYSTEM line keeps the name given.
TEST(GrfEquatorialName, GivesTheSameGridAsJ2000) {
  Layout j2000{"j2000", mosaic(3, 3, 150.1, 30.0, 0.3)};
  TempDir dir;
  ASSERT_NE(derive(j2000, dir.file("a.tbl"), dir.file("j2000.grf")), 0);
  const auto a = skyweave::testing::read_grf_table(dir.file("j2000.grf"));
  for (const char* name : {"Equatorial", "EQUATORIAL", "equatorial"}) {
    Layout equatorial = j2000;
    equatorial.system = name;
    ASSERT_NE(derive(equatorial, dir.file("b.tbl"), dir.file("eq.grf")), 0);
    const auto b = skyweave::testing::read_grf_table(dir.file("eq.grf"));
    for (const char* key : {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CROTA2", "CDELT1", "CDELT2",
                            "NAXIS1", "NAXIS2", "CTYPE1", "CTYPE2"})
      EXPECT_EQ(b.text(key), a.text(key)) << name << " " << key;
    EXPECT_EQ(b.text("COORDINATE_SYSTEM"), name);
  }
}

}  // namespace
