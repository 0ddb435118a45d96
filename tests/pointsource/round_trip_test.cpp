// starpaint and starfit agree on flux scale, units and positions: twenty
// stars painted with a PRF onto a background frame (MJy/sr, rotated TAN)
// are recovered by starfit with the same PRF, and starpaint's pointless
// image of starfit's table leaves only the table's rounding. Once with a
// square PRF, once with a 101 x 81 elliptical one normalised within a
// radius, so that a swapped axis or a misplaced normalisation shows, and
// once on a SIP-distorted frame fitted against an undistorted GRF.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/prf_maps.h"
#include "synth/seeded_random.h"
#include "synth/starfit_field.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::FrameDescription;
using skyweave::synth::GaussianPrf;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;
constexpr int kFactor = 5;
constexpr double kBackground = 20.0;  // [MJy/sr] per pixel
// Noise, so that the fits' reduced chi-square is near 1 as the stopping
// rule expects; small enough for the goals to test conventions.
constexpr double kNoise = 0.1;

struct RoundTripCase {
  const char* name;
  GaussianPrf prf;
  double normalization_radius;  // [PRF samples]; 0: none
  bool sip;                     // a distorted frame, an undistorted GRF
};

// Test names and failure lines show the case by its name.
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

struct TrueStar {
  double x, y;          // FITS pixel position in the frame
  double grf_x, grf_y;  // the same in the GRF
  double ra, dec;       // [deg]
  double flux;          // [uJy]
};

// The GRF: 150 x 130 pixels of 1", rotated, surface brightness units.
FrameDescription grf_frame() {
  FrameDescription f;
  f.nx = 150;
  f.ny = 130;
  f.crota2 = 12.0;
  f.extra_cards = {skyweave::synth::fits_card("BUNIT", "MJy/sr")};
  return f;
}

// The frame: the GRF's pixels with a flat background and its noise, and
// with `sip` a distortion that moves the corners by about a pixel.
FrameDescription sky_frame(bool sip) {
  FrameDescription f = grf_frame();
  if (sip) skyweave::synth::set_frame_sip(f, 2, 1.0, 3, 4);
  f.background = kBackground;
  f.noise_sigma = kNoise;
  f.noise_seed = 3;
  return f;
}

// uJy per image unit of a pixel: 1 MJy/sr over 1 square arcsecond.
double microjansky_per_unit() {
  const double arcsec = M_PI / 180.0 / 3600.0;
  return 1e12 * arcsec * arcsec;
}

// A 5 x 4 grid of stars 26 x 28 pixels apart (no two stamps overlap) at
// seeded sub-pixel phases and fluxes.
std::vector<TrueStar> place_stars(const FrameDescription& frame, const FrameDescription& grf) {
  skyweave::synth::SeededRandom random(11);
  std::vector<TrueStar> stars;
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 5; ++i) {
      TrueStar s{};
      s.x = 22.0 + 26.0 * i + random.uniform(-0.4, 0.4);
      s.y = 22.0 + 28.0 * j + random.uniform(-0.4, 0.4);
      s.flux = random.uniform(2000.0, 20000.0);
      skyweave::synth::frame_pixel_to_sky(frame, s.x, s.y, &s.ra, &s.dec);
      skyweave::synth::frame_sky_to_pixel(grf, s.ra, s.dec, &s.grf_x, &s.grf_y);
      stars.push_back(s);
    }
  }
  return stars;
}

std::string write_sources(const TempDir& d, const std::vector<TrueStar>& stars) {
  skyweave::synth::TarnTableSpec spec;
  spec.columns = {
      {"RA", 22, "double"}, {"Dec", 22, "double"}, {"flux", 16, "real"}, {"bckgrnd", 16, "real"}};
  char ra[32], dec[32], flux[32];
  for (const TrueStar& s : stars) {
    std::snprintf(ra, sizeof ra, "%.12f", s.ra);
    std::snprintf(dec, sizeof dec, "%.12f", s.dec);
    std::snprintf(flux, sizeof flux, "%.9g", s.flux);
    spec.rows.push_back({ra, dec, flux, "0"});
  }
  return skyweave::synth::write_tarn_table(d, "sources.tbl", spec);
}

// The painted flux over the catalogue flux (image units): the grid sum of
// the PRF's centre-phase samples over their sum strictly within the
// normalisation radius of the centre, computed from the samples as written.
double painted_share(const RoundTripCase& c) {
  const std::vector<float> s = skyweave::synth::gaussian_prf_samples(c.prf);
  const int px = c.prf.px, py = c.prf.py;
  const double r2 = c.normalization_radius * c.normalization_radius;
  double all = 0.0, inside = 0.0;
  for (int j = (py / 2) % kFactor; j < py; j += kFactor) {
    for (int i = (px / 2) % kFactor; i < px; i += kFactor) {
      const double v = s[static_cast<size_t>(j) * px + i];
      const double dx = px / 2 - i, dy = py / 2 - j;
      all += v;
      if (c.normalization_radius <= 0.0 || dx * dx + dy * dy < r2) inside += v;
    }
  }
  return all / inside;
}

// A rectangle of 0-based pixels around a star: the starpaint stamp.
struct Box {
  long x0, x1, y0, y1;
};

// The stamp is centred on the pixel that holds the star; its size is the
// default, one pixel less than the PRF spans, lowered to odd.
Box stamp_box(const TrueStar& s, const RoundTripCase& c) {
  const long hx = (c.prf.px / kFactor - 1) / 2, hy = (c.prf.py / kFactor - 1) / 2;
  const long cx = std::lround(s.x) - 1, cy = std::lround(s.y) - 1;
  return {cx - hx, cx + hx, cy - hy, cy + hy};
}

Box grown(const Box& b, long by) { return {b.x0 - by, b.x1 + by, b.y0 - by, b.y1 + by}; }

double box_sum(const skyweave::synth::FitsImageData& image, const Box& b) {
  double sum = 0.0;
  for (long y = b.y0; y <= b.y1; ++y) {
    for (long x = b.x0; x <= b.x1; ++x)
      sum += image.pixels[static_cast<size_t>(y * image.nx() + x)];
  }
  return sum;
}

double box_max_abs(const skyweave::synth::FitsImageData& image, const Box& b) {
  double m = 0.0;
  for (long y = b.y0; y <= b.y1; ++y) {
    for (long x = b.x0; x <= b.x1; ++x) {
      m = std::max(m, std::fabs(image.pixels[static_cast<size_t>(y * image.nx() + x)]));
    }
  }
  return m;
}

std::map<std::string, std::string> row_cells(const skyweave::testing::TarnCells& t, size_t r) {
  std::map<std::string, std::string> cells;
  for (size_t c = 0; c < t.names.size() && c < t.rows[r].size(); ++c)
    cells[t.names[c]] = t.rows[r][c];
  return cells;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  void SetUp() override {
    const RoundTripCase& c = GetParam();
    frame = sky_frame(c.sip);
    skyweave::synth::write_frame(d.file("sky.fits"), frame);
    const FrameDescription grf = grf_frame();
    skyweave::synth::write_frame(d.file("grf.fits"), grf);
    skyweave::synth::write_uncertainty_image(d.file("sky_unc.fits"), frame);
    skyweave::synth::write_list_file(d.file("sky.lst"), {"sky.fits"});
    skyweave::synth::write_list_file(d.file("added.lst"), {"a_sky.fits"});
    skyweave::synth::write_list_file(d.file("unc.lst"), {"sky_unc.fits"});
    stars = place_stars(frame, grf);
    write_sources(d, stars);
    skyweave::synth::write_gaussian_prf(d.file("prf.fits"), c.prf);
    skyweave::synth::write_prf_map(
        d, "map.tbl",
        {"\\int Number_PRF = 1", "\\char PRF_Filename_1 = prf.fits",
         "\\int ImageX = " + std::to_string(frame.nx),
         "\\int ImageY = " + std::to_string(frame.ny)},
        {{1, static_cast<int>(frame.nx), static_cast<int>(frame.ny), 1, 1}});
  }

  // starpaint on sky coordinates with the PRF (and its radius).
  ProgramResult starpaint(std::vector<std::string> args) {
    const RoundTripCase& c = GetParam();
    skyweave::synth::write_text_file(
        d.file("starpaint.nl"),
        skyweave::synth::class_namelist("STARPAINT", {{"Input_RA_Dec", "1"}}));
    std::vector<std::string> all = {"-n", "starpaint.nl", "-prfi", "map.tbl", "-prfXre",
                                    "5",  "-prfYre",      "5",     "-a",      kAncillary};
    if (c.normalization_radius > 0.0) {
      all.insert(all.end(), {"-norm_rad", std::to_string(c.normalization_radius)});
    }
    all.insert(all.end(), args.begin(), args.end());
    return skyweave::testing::run_program("starpaint", all, d.path(), 30);
  }

  // starfit on the painted frame, the frame itself as the GRF, detections
  // a few tenths of a pixel off the truth.
  ProgramResult starfit() {
    const RoundTripCase& c = GetParam();
    skyweave::synth::SeededRandom random(5);
    std::vector<skyweave::synth::DetectionRow> detections;
    for (size_t k = 0; k < stars.size(); ++k) {
      skyweave::synth::DetectionRow r;
      r.srcid = static_cast<int>(k) + 1;
      r.x = stars[k].grf_x + random.uniform(-0.3, 0.3);
      r.y = stars[k].grf_y + random.uniform(-0.3, 0.3);
      detections.push_back(r);
    }
    skyweave::synth::write_detection_table(d, "det.tbl", detections);
    skyweave::synth::NamelistItems items = {{"ImageListName", "added.lst"},
                                            {"SigmaFilenameList", "unc.lst"},
                                            {"InDetectList", "det.tbl"},
                                            {"OutExtractList", "fit.tbl"},
                                            {"InputType", "image_list"},
                                            {"PRF_Map", "map.tbl"},
                                            {"PRF_ResampleX_Factor", "5"},
                                            {"PRF_ResampleY_Factor", "5"},
                                            {"Ancillary_File_Path", kAncillary},
                                            {"GRF_Filename", "grf.fits"},
                                            {"Fitting_Area_X", "7"},
                                            {"Fitting_Area_Y", "7"},
                                            {"Background_Fit", "1"},
                                            {"Output_RA_Dec", "1"}};
    if (c.normalization_radius > 0.0) {
      items.push_back({"Normalization_Radius", std::to_string(c.normalization_radius)});
    }
    skyweave::synth::write_text_file(d.file("starfit.nl"),
                                     skyweave::synth::class_namelist("STARFIT", items));
    return skyweave::testing::run_program("starfit", {"-n", "starfit.nl"}, d.path(), 30);
  }

  // The painted flux of every star against the catalogue and the PRF's
  // normalisation (the stamp and a pixel around it).
  void check_painted_flux(const skyweave::synth::FitsImageData& model) const {
    const double share = painted_share(GetParam());
    for (size_t k = 0; k < stars.size(); ++k) {
      SCOPED_TRACE("star " + std::to_string(k + 1));
      const double painted = box_sum(model, grown(stamp_box(stars[k], GetParam()), 1));
      EXPECT_NEAR(painted * microjansky_per_unit() / (stars[k].flux * share), 1.0, 1e-4);
    }
  }

  const TrueStar& star_of(const std::map<std::string, std::string>& cells) const {
    return stars.at(static_cast<size_t>(std::stoi(cells.at("srcid")) - 1));
  }

  void check_fitted_rows(const skyweave::testing::TarnCells& table) const {
    for (size_t r = 0; r < table.rows.size(); ++r) {
      const auto cells = row_cells(table, r);
      const TrueStar& s = star_of(cells);
      SCOPED_TRACE("srcid " + cells.at("srcid"));
      EXPECT_GT(std::stoi(cells.at("status")), 0);
      EXPECT_NEAR(std::stod(cells.at("flux")) / s.flux, 1.0, 0.005);
      EXPECT_NEAR(std::stod(cells.at("x")), s.grf_x, 0.02);
      EXPECT_NEAR(std::stod(cells.at("y")), s.grf_y, 0.02);
      EXPECT_NEAR(std::stod(cells.at("bckgrnd")), kBackground, 0.01 * kBackground);
    }
  }

  // What the pointless image leaves in each stamp, less the frame's own
  // noisy background and plus the fitted one starpaint took away, is the
  // star's residual: below 1 % of its painted peak.
  void check_residuals(const skyweave::testing::TarnCells& table,
                       const skyweave::synth::FitsImageData& model,
                       const skyweave::synth::FitsImageData& pointless) const {
    const auto sky = skyweave::synth::read_fits_image(d.file("sky.fits"));
    for (size_t r = 0; r < table.rows.size(); ++r) {
      const auto cells = row_cells(table, r);
      SCOPED_TRACE("srcid " + cells.at("srcid"));
      const Box b = stamp_box(star_of(cells), GetParam());
      const double fitted_background = std::stod(cells.at("bckgrnd"));
      double worst = 0.0;
      for (long y = b.y0; y <= b.y1; ++y) {
        for (long x = b.x0; x <= b.x1; ++x) {
          const size_t i = static_cast<size_t>(y * sky.nx() + x);
          worst =
              std::max(worst, std::fabs(pointless.pixels[i] - sky.pixels[i] + fitted_background));
        }
      }
      EXPECT_LT(worst, 0.01 * box_max_abs(model, b));
    }
  }

  TempDir d;
  FrameDescription frame;
  std::vector<TrueStar> stars;
};

TEST_P(RoundTrip, StarfitRecoversWhatStarpaintPaintedAndThePointlessImageIsFlat) {
  const ProgramResult paint =
      starpaint({"-i", "sky.lst", "-ie", "sources.tbl", "-op", "m_", "-opad", "a_"});
  ASSERT_EQ(paint.exit_status, 0) << paint.output;
  const auto model = skyweave::synth::read_fits_image(d.file("m_sky.fits"));
  check_painted_flux(model);
  if (GetParam().sip) {
    // The distortion moves the stars well beyond the goal: a second or a
    // missing application in either program shows.
    double moved = 0.0;
    for (const TrueStar& s : stars)
      moved = std::max(moved, std::hypot(s.x - s.grf_x, s.y - s.grf_y));
    ASSERT_GT(moved, 0.3);
  }

  const ProgramResult fit = starfit();
  ASSERT_EQ(fit.exit_status, 0) << fit.output;
  const skyweave::testing::TarnCells table = skyweave::testing::read_tarn_cells(d.file("fit.tbl"));
  ASSERT_EQ(table.rows.size(), stars.size());
  check_fitted_rows(table);

  // starfit's table painted back, its background with it.
  const ProgramResult back =
      starpaint({"-i", "added.lst", "-ie", "fit.tbl", "-opl", "p_", "-back"});
  ASSERT_EQ(back.exit_status, 0) << back.output;
  check_residuals(table, model, skyweave::synth::read_fits_image(d.file("p_a_sky.fits")));
}

INSTANTIATE_TEST_SUITE_P(
    Prfs, RoundTrip,
    ::testing::Values(
        RoundTripCase{"square", GaussianPrf{101, 101, kFactor, 1.0, 1.0, 3.7}, 0.0, false},
        RoundTripCase{"tall_with_radius", GaussianPrf{101, 81, kFactor, 1.0, 1.4, 3.7}, 12.0,
                      false},
        RoundTripCase{"square_on_sip", GaussianPrf{101, 101, kFactor, 1.0, 1.0, 3.7}, 0.0, true}),
    [](const ::testing::TestParamInfo<RoundTripCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
