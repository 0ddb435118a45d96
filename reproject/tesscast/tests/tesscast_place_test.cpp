// tesscast end to end: marks on two distorted frames land on the grid
// pixels an independent computation (the fixture's own SIP evaluator and
// libwcs) predicts, with their values; the headers describe the boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "reproject/tesscast/tests/tesscast_fixture.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using namespace tesscast_test;
using skyweave::synth::find_card;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;
using skyweave::synth::read_fits_image;
using skyweave::testing::run_program;

namespace {

// CRVAL1 needs more digits than single precision holds (its step near 360
// is 3e-5 deg).
constexpr double kGridRa = 359.9876543;
constexpr double kGridDec = 2.0;
constexpr double kArcsec = 1.0 / 3600.0;

FrameDescription sip_frame(double ra, double dec, std::uint64_t seed) {
  FrameDescription f;
  f.nx = 40;
  f.ny = 32;
  f.ra = ra;
  f.dec = dec;
  f.crota2 = 4.0;
  set_frame_sip(f, 3, 1.5, 4, seed);
  return f;
}

// Isolated marks, marks on all four edges, and a NaN block in a corner.
const std::vector<Mark> kMarks = {{6, 6, 3},  {14, 9, 7},  {25, 20, 3}, {33, 12, 7}, {10, 25, 7},
                                  {0, 16, 3}, {39, 14, 7}, {20, 0, 7},  {18, 31, 3}};
std::vector<Mark> nan_block() {
  std::vector<Mark> n;
  for (long y = 28; y < 32; ++y) {
    for (long x = 36; x < 40; ++x) n.push_back({x, y, 0});
  }
  return n;
}

// The 0-based grid pixel that holds the sky position of FITS position (x,
// y) of `frame`, found with the fixture's SIP and libwcs.
bool grid_pixel_of(const FrameDescription& frame, const skyweave::WcsPtr& grid, double x, double y,
                   long* col, long* row, double* gx = nullptr, double* gy = nullptr) {
  double ra = 0.0, dec = 0.0, X = 0.0, Y = 0.0;
  int off = 0;
  skyweave::synth::frame_pixel_to_sky(frame, x, y, &ra, &dec);
  wcs2pix(grid.get(), ra, dec, &X, &Y, &off);
  *col = static_cast<long>(std::floor(X - 0.5));
  *row = static_cast<long>(std::floor(Y - 0.5));
  if (gx != nullptr) *gx = X;
  if (gy != nullptr) *gy = Y;
  return off == 0;
}

// The rectangle, in 0-based continuous grid coordinates, that holds the
// mapped corners of frame pixel (ix, iy): no grid pixel outside it can be
// touched by the pixel.
struct Bounds {
  double x0 = 1e30, x1 = -1e30, y0 = 1e30, y1 = -1e30;
};
Bounds corner_bounds(const FrameDescription& frame, const skyweave::WcsPtr& grid, long ix,
                     long iy) {
  Bounds b;
  for (double dx : {0.5, 1.5}) {
    for (double dy : {0.5, 1.5}) {
      long col = 0, row = 0;
      double X = 0.0, Y = 0.0;
      grid_pixel_of(frame, grid, ix + dx, iy + dy, &col, &row, &X, &Y);
      b.x0 = std::min(b.x0, X - 0.5);
      b.x1 = std::max(b.x1, X - 0.5);
      b.y0 = std::min(b.y0, Y - 0.5);
      b.y1 = std::max(b.y1, Y - 0.5);
    }
  }
  return b;
}

struct Cast {
  TempDir dir;
  FrameDescription grid = grid_frame(90, 90, kGridRa, kGridDec, 1.2 * kArcsec, 17.0);
  std::vector<FrameDescription> frames;
  skyweave::testing::ProgramResult result;
};

void run_cast(Cast* c) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < c->frames.size(); ++i) {
    const std::string name = "map" + std::to_string(i + 1) + ".fits";
    write_map(c->dir.file(name), c->frames[i], map_pixels(c->frames[i], kMarks, nan_block()));
    names.push_back(name);
  }
  skyweave::synth::write_list_file(c->dir.file("maps.lst"), names);
  skyweave::synth::write_grf_table(c->dir.file("grid.tbl"), c->grid);
  c->result = run_program("tesscast", {"-i", "maps.lst", "-fi", "grid.tbl", "-g", "geom.tbl"},
                          c->dir.path(), 30);
}

TEST(TesscastPlacement, MarksLandOnTheGridPixelsOfTheirCentres) {
  Cast c;
  c.frames = {sip_frame(kGridRa + 8 * kArcsec, kGridDec - 5 * kArcsec, 11),
              sip_frame(kGridRa - 12 * kArcsec, kGridDec + 9 * kArcsec, 12)};
  run_cast(&c);
  ASSERT_EQ(c.result.exit_status, 0) << c.result.output;
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(c.grid);
  const std::vector<GeomRow> rows = geometry_rows(c.dir.file("geom.tbl"));
  ASSERT_EQ(rows.size(), 2u);
  for (std::size_t i = 0; i < c.frames.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i + 1));
    const std::string path = c.dir.file("proj_map" + std::to_string(i + 1) + ".fits");
    EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", path}, c.dir.path(), 20).exit_status, 0);
    const auto out = read_fits_image(path);
    const long ox = *keyword_long(out.cards, "TWRPOFFX"), oy = *keyword_long(out.cards, "TWRPOFFY");
    EXPECT_EQ(rows[i].id, static_cast<int>(i + 1));
    EXPECT_EQ(rows[i].name, "proj_map" + std::to_string(i + 1) + ".fits");
    EXPECT_EQ(rows[i].offset_x, ox);
    EXPECT_EQ(rows[i].offset_y, oy);
    EXPECT_EQ(rows[i].image_x, out.nx());
    EXPECT_EQ(rows[i].image_y, out.ny());
    auto at = [&](long col, long row) {
      EXPECT_TRUE(col - ox >= 0 && col - ox < out.nx() && row - oy >= 0 && row - oy < out.ny())
          << col << " " << row;
      return out.pixels[(row - oy) * out.nx() + (col - ox)];
    };
    for (const Mark& m : kMarks) {
      long col = 0, row = 0;
      ASSERT_TRUE(grid_pixel_of(c.frames[i], grid, m.ix + 1.0, m.iy + 1.0, &col, &row));
      EXPECT_EQ(at(col, row), m.value) << "mark at " << m.ix << " " << m.iy;
    }
    // Every grid pixel holding a mark's value lies within the corners of a
    // mark of that value.
    std::vector<Bounds> bounds;
    for (const Mark& m : kMarks) bounds.push_back(corner_bounds(c.frames[i], grid, m.ix, m.iy));
    for (long r = 0; r < out.ny(); ++r) {
      for (long q = 0; q < out.nx(); ++q) {
        const double v = out.pixels[r * out.nx() + q];
        if (std::isnan(v) || v == 0.0) continue;
        const double x = q + ox, y = r + oy;
        bool explained = false;
        for (std::size_t k = 0; k < kMarks.size(); ++k) {
          const Bounds& b = bounds[k];
          explained = explained || (kMarks[k].value == v && b.x0 < x + 1 && b.x1 > x &&
                                    b.y0 < y + 1 && b.y1 > y);
        }
        EXPECT_TRUE(explained) << "value " << v << " at grid pixel " << x << " " << y;
      }
    }
    long col = 0, row = 0;  // the grid pixel at the NaN block's centre
    ASSERT_TRUE(grid_pixel_of(c.frames[i], grid, 38.5, 30.5, &col, &row));
    EXPECT_TRUE(std::isnan(at(col, row)));
    EXPECT_EQ(at(col, row - 6), 0.0);        // well inside the frame, no mark near
    EXPECT_TRUE(std::isnan(out.pixels[0]));  // a box corner the turned frame does not reach
  }
}

// The output header: grid-aligned (no CD, PC or SIP card), CRVAL1 in full
// precision, and a WCS that places a sky position where the grid does less
// the offsets.
TEST(TesscastPlacement, HeadersDescribeTheBox) {
  Cast c;
  c.frames = {sip_frame(kGridRa + 8 * kArcsec, kGridDec - 5 * kArcsec, 11)};
  run_cast(&c);
  ASSERT_EQ(c.result.exit_status, 0) << c.result.output;
  const std::string path = c.dir.file("proj_map1.fits");
  const auto out = read_fits_image(path);
  for (const std::string& card : out.cards) {
    const std::string key = card.substr(0, card.find_first_of(" =", 0));
    const bool matrix =
        key.size() == 5 && (key.rfind("CD", 0) == 0 || key.rfind("PC", 0) == 0) && key[3] == '_';
    const bool sip = key.rfind("A_", 0) == 0 || key.rfind("B_", 0) == 0 ||
                     key.rfind("AP_", 0) == 0 || key.rfind("BP_", 0) == 0;
    EXPECT_FALSE(matrix || sip || key == "CROTA1" || key == "BZERO" || key == "BSCALE" ||
                 key == "BLANK")
        << card;
  }
  EXPECT_NEAR(*keyword_double(out.cards, "CRVAL1"), kGridRa, 1e-9);
  EXPECT_NEAR(*keyword_double(out.cards, "CRVAL2"), kGridDec, 1e-9);
  EXPECT_EQ(keyword_long(out.cards, "REFINED"), 0L);
  const long ox = *keyword_long(out.cards, "TWRPOFFX"), oy = *keyword_long(out.cards, "TWRPOFFY");
  std::string header;
  for (const std::string& card : out.cards) header += card;
  header += std::string("END") + std::string(77, ' ');
  const skyweave::WcsPtr own(wcsinit(header.c_str()));
  ASSERT_NE(own, nullptr);
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(c.grid);
  for (const Mark& m : kMarks) {
    double ra = 0.0, dec = 0.0, gx = 0.0, gy = 0.0, x = 0.0, y = 0.0;
    int off = 0;
    skyweave::synth::frame_pixel_to_sky(c.frames[0], m.ix + 1.0, m.iy + 1.0, &ra, &dec);
    wcs2pix(grid.get(), ra, dec, &gx, &gy, &off);
    wcs2pix(own.get(), ra, dec, &x, &y, &off);
    EXPECT_NEAR(x, gx - ox, 1e-6);
    EXPECT_NEAR(y, gy - oy, 1e-6);
  }
  EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", path}, c.dir.path(), 20).exit_status, 0);
}

// A frame whose WCS is the grid's shifted by (10, 20) pixels: every pixel
// lands on the grid pixel 10 and 20 further on. The frame's low edges lie
// exactly on grid pixel edges, so rounding may start the box one pixel
// before them (a blank column or row); the offsets place the marks.
TEST(TesscastPlacement, ShiftedGridCopyPlacesMarksAtTheOffsets) {
  Cast c;
  c.grid = grid_frame(90, 90, kGridRa, kGridDec, 1.2 * kArcsec, 17.0);
  FrameDescription f = c.grid;
  f.nx = 40;
  f.ny = 32;
  f.crpix1 = skyweave::synth::frame_crpix1(c.grid) - 10;
  f.crpix2 = skyweave::synth::frame_crpix2(c.grid) - 20;
  c.frames = {f};
  run_cast(&c);
  ASSERT_EQ(c.result.exit_status, 0) << c.result.output;
  const auto out = read_fits_image(c.dir.file("proj_map1.fits"));
  const long ox = *keyword_long(out.cards, "TWRPOFFX"), oy = *keyword_long(out.cards, "TWRPOFFY");
  EXPECT_TRUE(ox == 10 || ox == 9) << ox;
  EXPECT_TRUE(oy == 20 || oy == 19) << oy;
  EXPECT_GE(out.nx() + ox, 50);  // the box reaches the frame's high edges
  EXPECT_GE(out.ny() + oy, 52);
  auto at = [&](long ix, long iy) { return out.pixels[(iy + 20 - oy) * out.nx() + ix + 10 - ox]; };
  for (const Mark& m : kMarks) EXPECT_EQ(at(m.ix, m.iy), m.value) << m.ix << " " << m.iy;
  EXPECT_TRUE(std::isnan(at(38, 30)));
  EXPECT_EQ(at(3, 3), 0.0);
}

}  // namespace
