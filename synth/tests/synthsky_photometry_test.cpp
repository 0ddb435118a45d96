// synthsky's photometry data: the PRF image against stars drawn by the
// test-support library at sub-pixel phases, the truth list against the
// sky stars and the frames' CD area, the PRF map, and BUNIT.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/common/fits_file.h"
#include "synth/fits_frames.h"
#include "synth/synthsky.h"
#include "synth/synthsky_photometry.h"
#include "synth/temp_dir.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

SynthSpec small_spec() {
  SynthSpec spec;
  spec.frames = 2;
  spec.size = 64;
  spec.stars = 12;
  spec.star_sigma_min = spec.star_sigma_max = 1.6;
  spec.bunit = "MJy/sr";
  return spec;
}

// Sample (l, m) of the PRF is the pixel value a unit star leaves in a
// pixel whose centre lies (l - h r) / r, (m - h r) / r pixels from it.
TEST(SynthskyPrf, SamplesAreThePixelIntegralsOfTheStarsAtEachPhase) {
  const double sigma = 1.6;
  const int r = kSynthPrfResample, half = 8, h = half * r, n = 2 * h + 1;
  const std::vector<double> prf = synth_prf_samples(sigma, r, half);
  ASSERT_EQ(prf.size(), static_cast<size_t>(n) * n);
  const int phases[][2] = {{0, 0}, {3, -2}, {-5, 4}, {5, 5}};
  for (const auto& phase : phases) {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 21;
    f.background = 0.0;
    f.stars.push_back({11.0 + phase[0] / 10.0, 11.0 + phase[1] / 10.0, 1.0, sigma});
    const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
    for (int j = -3; j <= 3; ++j) {
      for (int i = -3; i <= 3; ++i) {
        // Pixel (11 + i, 11 + j) lies (i - px, j - py) from the star.
        const int l = h + r * i - phase[0], m = h + r * j - phase[1];
        const double want = pixels[static_cast<size_t>(10 + j) * 21 + (10 + i)];
        EXPECT_NEAR(prf[static_cast<size_t>(m) * n + l], want, 1e-7 * want)  // float pixels
            << "phase " << phase[0] << "," << phase[1] << " pixel " << i << "," << j;
      }
    }
  }
  // One sample per pixel on any phase holds all the light.
  double grid = 0.0;
  for (int m = 0; m < n; m += r) {
    for (int l = 0; l < n; l += r) grid += prf[static_cast<size_t>(m) * n + l];
  }
  EXPECT_NEAR(grid, 1.0, 1e-6);
}

TEST(SynthskyPrf, TruthListHoldsTheSkyStarsInImageUnitsAndMicrojansky) {
  const SynthSpec spec = small_spec();
  skyweave::synth::TempDir dir;
  const std::string path = dir.file("stars.tbl");
  {
    std::FILE* f = std::fopen(path.c_str(), "w");
    std::fputs(synth_truth_table(spec).c_str(), f);
    std::fclose(f);
  }
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(path);
  ASSERT_EQ(t.names, (std::vector<std::string>{"ra", "dec", "flux", "id", "flux_uJy"}));
  const std::vector<SynthStar> stars = synth_sky_stars(spec);
  ASSERT_EQ(t.rows.size(), stars.size());
  // The frames' pixel solid angle from their own CD matrix.
  const auto cd = skyweave::synth::frame_cd_matrix(synth_frames(spec)[0]);
  const double deg = M_PI / 180.0;
  const double sr = std::fabs(cd[0] * cd[3] - cd[1] * cd[2]) * deg * deg;
  for (size_t k = 0; k < stars.size(); ++k) {
    EXPECT_NEAR(std::stod(t.rows[k][0]), stars[k].ra, 1e-12);
    EXPECT_NEAR(std::stod(t.rows[k][1]), stars[k].dec, 1e-12);
    EXPECT_NEAR(std::stod(t.rows[k][2]), stars[k].flux, 1e-8 * stars[k].flux);
    EXPECT_EQ(std::stoi(t.rows[k][3]), static_cast<int>(k + 1));
    EXPECT_NEAR(std::stod(t.rows[k][4]), stars[k].flux * sr * 1e12,
                1e-9 * stars[k].flux * sr * 1e12);
    EXPECT_EQ(stars[k].sigma, 1.6);  // one width
  }
}

TEST(SynthskyPrf, PrfFilesAndBunit) {
  const SynthSpec spec = small_spec();
  skyweave::synth::TempDir dir;
  synth_write_prf(spec, dir.path());
  const skyweave::testing::TarnIntRows map =
      skyweave::testing::read_int_rows(dir.file("prfmap.tbl"));
  EXPECT_EQ(map.keywords.at("Number_PRF"), "1");
  EXPECT_EQ(map.keywords.at("ImageX"), "64");
  EXPECT_EQ(map.keywords.at("ImageY"), "64");
  EXPECT_EQ(map.keywords.at("PRF_Filename_1"), dir.file("prf.fits"));
  ASSERT_EQ(map.rows.size(), 1u);
  EXPECT_EQ(map.rows[0], (std::array<int, 5>{1, 64, 64, 1, 1}));

  skyweave::FitsFile f;
  int status = 0;
  fits_open_file(f.out(), dir.file("prf.fits").c_str(), READONLY, &status);
  long axes[2] = {0, 0};
  int bitpix = 0;
  fits_get_img_param(f.get(), 2, &bitpix, nullptr, axes, &status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(bitpix, FLOAT_IMG);
  const int half = static_cast<int>(std::ceil(5.0 * 1.6));
  const std::vector<double> want = synth_prf_samples(1.6, kSynthPrfResample, half);
  ASSERT_EQ(axes[0] * axes[1], static_cast<long>(want.size()));
  std::vector<double> got(want.size());
  fits_read_img(f.get(), TDOUBLE, 1, static_cast<LONGLONG>(got.size()), nullptr, got.data(),
                nullptr, &status);
  ASSERT_EQ(status, 0);
  for (size_t k = 0; k < want.size(); ++k) {
    ASSERT_NEAR(got[k], want[k], 1e-7 * want[k] + 1e-30) << k;
  }

  const std::string header = skyweave::synth::frame_header_string(synth_frames(spec)[1]);
  EXPECT_NE(header.find("BUNIT   = 'MJy/sr"), std::string::npos) << header;
  SynthSpec plain = spec;
  plain.bunit.clear();
  EXPECT_EQ(skyweave::synth::frame_header_string(synth_frames(plain)[1]).find("BUNIT"),
            std::string::npos);
}

}  // namespace
