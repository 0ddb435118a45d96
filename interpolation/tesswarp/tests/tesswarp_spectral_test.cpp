// tesswarp's spectral mode end to end: slit-spectrum exposures, their
// spectral GRF table written by the built specgrid, and the built tesswarp
// regridding them onto it (in one pass, and in the two passes of cubic
// convolution with the slit axis resampled).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/slit_exposures.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::FitsImageData;
using skyweave::synth::keyword_double;
using skyweave::synth::keyword_long;
using skyweave::synth::keyword_string;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;
using skyweave::testing::run_program;

namespace {

// Slit centres along a meridian (PA_SLT 0.05): the third lies at the centre
// of the line through the first two. specgrid's table for them has
// NAXIS1 121, CRPIX1 61.5, CDELT1 0.0005 and the rows -0.005316, 0.005316
// and 0.000000.
const std::vector<skyweave::synth::SlitExposure> kSlit = {
    {10.0, 0.0, 0.05}, {10.003, 0.0102, 0.05}, {10.0015, 0.0051, 0.05}};
const std::vector<double> kRows = {-0.005316, 0.005316, 0.0};
constexpr double kBackground = 5.0;

// A slit-spectrum exposure (100 x 8 pixels): angle along the slit by
// wavelength, a flat spectrum of kBackground.
skyweave::synth::FrameDescription spectral_exposure(const skyweave::synth::SlitExposure& e) {
  skyweave::synth::FrameDescription f = skyweave::synth::slit_exposure_frame(e);
  f.background = kBackground;
  f.extra_cards.push_back(skyweave::synth::fits_card("CTYPE1", "ANGLE"));
  f.extra_cards.push_back(skyweave::synth::fits_card("CTYPE2", "WAVELEN"));
  f.omit_keywords = {"CTYPE1", "CTYPE2"};
  return f;
}

// One row of the geometry table.
struct GeomRow {
  int id = 0, image_x = 0, image_y = 0, offset_x = 0, offset_y = 0;
  std::string name;
};

std::vector<GeomRow> geometry_rows(const std::string& path) {
  std::ifstream in(path);
  std::vector<GeomRow> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '|' || line[0] == '\\') continue;
    std::istringstream words(line);
    GeomRow r;
    words >> r.id >> r.image_x >> r.image_y >> r.offset_x >> r.offset_y >> r.name;
    rows.push_back(r);
  }
  return rows;
}

// The exposures, their list and the on-source table sg_on.tbl.
class SpectralRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::vector<skyweave::synth::FrameDescription> frames;
    for (const auto& e : kSlit) frames.push_back(spectral_exposure(e));
    skyweave::synth::write_exposure_set(dir_, "on", frames);
    const auto made = run_program("specgrid", {"-ion", "on.lis", "-o", "sg"}, dir_.path());
    ASSERT_EQ(made.exit_status, 0) << made.output;
  }

  skyweave::testing::ProgramResult tesswarp(std::vector<std::string> args) {
    args.insert(args.begin(), {"-id", "on.lis", "-fi", "sg_on.tbl", "-s", "-g", "geom.tbl"});
    auto r = run_program("tesswarp", args, dir_.path());
    EXPECT_EQ(r.term_signal, 0) << r.output;
    return r;
  }

  FitsImageData output(const std::string& prefix, int k) const {
    return read_fits_image(dir_.file(prefix + "_on_" + std::to_string(k) + ".fits"));
  }

  TempDir dir_;
};

// Every output of a spectral run: the axis types, the frame's own place on
// the slit, the slit keywords, the wavelength axis untouched, and the world
// coordinates of the sub-image the geometry table gives.
void expect_spectral_header(const FitsImageData& img, const GeomRow& row, int k, double grid_crpix1,
                            double grid_cdelt1) {
  SCOPED_TRACE("frame " + std::to_string(k));
  const auto& c = img.cards;
  EXPECT_EQ(keyword_string(c, "CTYPE1").value_or(""), "ANGLE");
  EXPECT_EQ(keyword_string(c, "CTYPE2").value_or(""), "WAVELEN");
  EXPECT_DOUBLE_EQ(keyword_double(c, "CRVAL1").value_or(NAN), kRows[k]);
  EXPECT_DOUBLE_EQ(keyword_double(c, "CRVAL2").value_or(NAN), 7.5);
  // PSIZE_1 is held in single precision: its grid is as near as that.
  EXPECT_NEAR(keyword_double(c, "CDELT1").value_or(NAN), grid_cdelt1, 1e-7 * grid_cdelt1);
  EXPECT_DOUBLE_EQ(keyword_double(c, "CDELT2").value_or(NAN), 0.02);
  EXPECT_NEAR(keyword_double(c, "CRPIX1").value_or(NAN),
              static_cast<float>(grid_crpix1) - row.offset_x, 1e-5);
  EXPECT_DOUBLE_EQ(keyword_double(c, "CRPIX2").value_or(NAN), 4.5f - row.offset_y);
  EXPECT_DOUBLE_EQ(keyword_double(c, "RA_SLT").value_or(NAN), 10.0015);
  EXPECT_DOUBLE_EQ(keyword_double(c, "DEC_SLT").value_or(NAN), 0.0051);
  EXPECT_NEAR(keyword_double(c, "ROT_SLT").value_or(NAN), -16.3895, 1e-4);
  EXPECT_EQ(img.nx(), row.image_x);
  EXPECT_EQ(img.ny(), row.image_y);
  EXPECT_EQ(keyword_long(c, "TWRPOFFX").value_or(-1), row.offset_x);
  EXPECT_EQ(row.id, k + 1);
}

// The flat spectrum stays flat wherever the output has a value, and most of
// the sub-image has one.
void expect_flat(const FitsImageData& img, double tolerance) {
  long finite = 0;
  for (double v : img.pixels) {
    if (!std::isfinite(v)) continue;
    ++finite;
    EXPECT_NEAR(v, kBackground, tolerance);
  }
  EXPECT_GT(finite, static_cast<long>(img.pixels.size()) * 8 / 10);
}

TEST_F(SpectralRun, OnePassPlacesEachExposureByItsRow) {
  const auto r = tesswarp({"-in", "1", "-o", "one"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<GeomRow> rows = geometry_rows(dir_.file("geom.tbl"));
  ASSERT_EQ(rows.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const FitsImageData img = output("one", k);
    expect_spectral_header(img, rows[k], k, 61.5, 0.0005);
    expect_flat(img, 1e-5);
  }
  // The two ends lie 2 x 10.632 grid pixels apart on the slit, the middle
  // exposure halfway: its sub-image starts between theirs.
  const int lo = std::min(rows[0].offset_x, rows[1].offset_x);
  const int hi = std::max(rows[0].offset_x, rows[1].offset_x);
  EXPECT_NEAR(hi - lo, 21, 1);
  EXPECT_NEAR(rows[2].offset_x, (lo + hi) / 2.0, 1.0);
}

struct ResampleCase {
  const char* what;
  std::vector<std::string> args;
  double factor;  // old / new pixel size along the slit
  int naxis1;     // NAXIS1' of the second pass
  double crpix1;  // CRPIX1'
  double cdelt1;
};

// Cubic convolution: pass 1 fills the frame's window of the grid as read
// (the sub-image of the one-pass run), pass 2 resamples it along the slit
// onto the grid of NAXIS1' = trunc(121 x factor + 0.5), CRPIX1' =
// 61 x factor + 0.5. The written GRF_OUT holds that grid too. (A PSIZE_1
// such as 0.001 would make 121 x 0.5 + 0.5 a tie that single precision
// breaks downward: 60.)
TEST_F(SpectralRun, TwoPassesResampleTheSlitAxisOnly) {
  const auto one = tesswarp({"-in", "1", "-o", "one"});
  ASSERT_EQ(one.exit_status, 0) << one.output;
  const std::vector<GeomRow> pass1 = geometry_rows(dir_.file("geom.tbl"));
  ASSERT_EQ(pass1.size(), 3u);

  const std::vector<ResampleCase> cases = {
      {"RATIO_1 2", {"-mr1", "2"}, 2.0, 242, 122.5, 0.00025},
      {"PSIZE_1 0.00125", {"-ms1", "0.00125"}, 0.4, 48, 24.9, 0.00125},
      {"RATIO_1 wins over PSIZE_1", {"-mr1", "2", "-ms1", "0.00125"}, 2.0, 242, 122.5, 0.00025},
      {"neither: the grid as read", {}, 1.0, 121, 61.5, 0.0005},
  };
  for (const ResampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"-in", "4", "-o", "two", "-fo", "out.tbl"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = tesswarp(args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<GeomRow> rows = geometry_rows(dir_.file("geom.tbl"));
    ASSERT_EQ(rows.size(), 3u);
    for (int k = 0; k < 3; ++k) {
      const FitsImageData img = output("two", k);
      expect_spectral_header(img, rows[k], k, c.crpix1, c.cdelt1);
      // The window of pass 1, scaled along the slit; the wavelength rows
      // stay as they were.
      EXPECT_NEAR(rows[k].offset_x, pass1[k].offset_x * c.factor, 1.0);
      EXPECT_NEAR(rows[k].image_x, pass1[k].image_x * c.factor, 1.5);
      EXPECT_LE(rows[k].offset_x + rows[k].image_x, c.naxis1);
      EXPECT_EQ(rows[k].offset_y, pass1[k].offset_y);
      EXPECT_EQ(rows[k].image_y, pass1[k].image_y);
      expect_flat(img, 1e-4);
    }
    const std::string grf_out = skyweave::synth::read_text_file(dir_.file("out.tbl"));
    EXPECT_NE(grf_out.find("\\int   NAXIS1 = " + std::to_string(c.naxis1) + "\n"),
              std::string::npos)
        << grf_out;
    const std::string crpix1_line = "\\real  CRPIX1 = ";
    const std::size_t at = grf_out.find(crpix1_line);
    ASSERT_NE(at, std::string::npos) << grf_out;
    EXPECT_NEAR(std::atof(grf_out.c_str() + at + crpix1_line.size()), c.crpix1, 2e-6) << grf_out;
  }
}

// The uncertainty and coverage images of the two passes: the sub-image of
// the interpolated image, its world coordinates and the slit keywords.
TEST_F(SpectralRun, UncertaintyAndCoverageFollowTheImage) {
  std::vector<std::string> uncs;
  for (int k = 0; k < 3; ++k) {
    uncs.push_back(dir_.file("unc_" + std::to_string(k) + ".fits"));
    skyweave::synth::FrameDescription f = spectral_exposure(kSlit[k]);
    f.noise_sigma = 0.5;
    skyweave::synth::write_uncertainty_image(uncs.back(), f);
  }
  skyweave::synth::write_list_file(dir_.file("unc.lis"), uncs);
  const auto r = tesswarp({"-in", "4", "-mr1", "2", "-iu", "unc.lis", "-c", "cov", "-cb", "bad"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<GeomRow> rows = geometry_rows(dir_.file("geom.tbl"));
  ASSERT_EQ(rows.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    const std::string n = std::to_string(k);
    for (const std::string& name :
         {"interp_on_" + n + ".fits", "interp_unc_unc_" + n + ".fits",
          "interp_on_" + n + "_cov.fits", "interp_on_" + n + "_bad.fits"}) {
      SCOPED_TRACE(name);
      const FitsImageData img = read_fits_image(dir_.file(name));
      expect_spectral_header(img, rows[k], k, 122.5, 0.00025);
    }
    const FitsImageData unc = read_fits_image(dir_.file("interp_unc_unc_" + n + ".fits"));
    long finite = 0;
    for (double v : unc.pixels) finite += std::isfinite(v) && v > 0.0 ? 1 : 0;
    EXPECT_GT(finite, static_cast<long>(unc.pixels.size()) * 8 / 10);
  }
}

// A list that does not match the table's INPUT_N: the GRF step stops the
// run before any frame is regridded.
TEST_F(SpectralRun, FrameCountDifferentFromInputNIsRefused) {
  skyweave::synth::write_list_file(dir_.file("two.lis"),
                                   {dir_.file("on_0.fits"), dir_.file("on_1.fits")});
  const auto r =
      run_program("tesswarp", {"-id", "two.lis", "-fi", "sg_on.tbl", "-s", "-in", "4", "-mr1", "2"},
                  dir_.path());
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("Unmatched number of files in input list and GRF\n"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesswarp Error Message      0x0004: UNMATCHED NUMBER OF FILES.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesswarp Error in Function  0x0004: GRF_UPDATE.\n"), std::string::npos)
      << r.output;
  EXPECT_EQ(r.output.find("Processing image"), std::string::npos) << r.output;
  EXPECT_FALSE(std::ifstream(dir_.file("interp_on_0.fits")).good());
}

}  // namespace
