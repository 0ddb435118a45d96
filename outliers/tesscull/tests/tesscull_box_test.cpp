// tesscull's box mode end to end: a deviation at every judged pixel
// whatever the thresholds, the box keywords in place of the thresholds,
// boxes that stop at tile edges, and the box statistics' answers at one
// pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_image;
using skyweave::synth::TempDir;

PlacedFrame frame(int x, int seed) {
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = 0;
  f.nx = 10;
  f.ny = 6;
  for (long j = 0; j < 6; ++j) {
    for (long i = 0; i < 10; ++i) {
      f.values.push_back(static_cast<float>(10.0 + ((seed * 7 + i * 3 + j * 5) % 11) * 0.25));
    }
  }
  return f;
}

const std::vector<PlacedFrame> kFrames = {frame(0, 1), frame(1, 2), frame(2, 3), frame(0, 4)};

std::vector<std::vector<double>> deviations(const TempDir& dir, const std::string& prefix,
                                            std::vector<std::string> more) {
  std::vector<std::string> args = {"-f", "grf.tbl", "-g", "geom.tbl", "-o", prefix};
  args.insert(args.end(), more.begin(), more.end());
  const auto r = skyweave::testing::run_program("tesscull", args, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::vector<std::vector<double>> out;
  for (int k = 1; k <= 4; ++k) {
    out.push_back(
        read_fits_image(dir.file("frame_" + std::to_string(k) + "_" + prefix + ".fits")).pixels);
  }
  return out;
}

long finite(const std::vector<std::vector<double>>& images, bool nonzero_only) {
  long n = 0;
  for (const auto& image : images) {
    for (double v : image) n += std::isfinite(v) && (!nonzero_only || v != 0.0);
  }
  return n;
}

TEST(TesscullBox, DeviationAtEveryJudgedPixelWhateverTheThresholds) {
  TempDir dir;
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(12, 6), kFrames);
  const auto wide = deviations(dir, "wide", {"-box", "-sb", "100", "-st", "100"});
  const auto tight = deviations(dir, "tight", {"-box", "-sb", "0.1", "-st", "0.1"});
  EXPECT_GT(finite(wide, true), 0);
  ASSERT_EQ(wide.size(), tight.size());
  for (std::size_t k = 0; k < wide.size(); ++k) {
    for (std::size_t i = 0; i < wide[k].size(); ++i) {
      const double a = wide[k][i], b = tight[k][i];
      EXPECT_TRUE((std::isnan(a) && std::isnan(b)) || a == b) << k << " " << i;
    }
  }
  // Outside box mode the same thresholds flag nothing.
  EXPECT_EQ(finite(deviations(dir, "plain", {"-sb", "100", "-st", "100"}), true), 0);
  const auto cards = skyweave::synth::read_fits_cards(dir.file("frame_1_wide.fits"));
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "BOX_X").value_or(0), 3);
  EXPECT_EQ(skyweave::synth::keyword_long(cards, "BOX_Y").value_or(0), 3);
  EXPECT_TRUE(skyweave::synth::find_card(cards, "MEDNBIAS").has_value());
  EXPECT_FALSE(skyweave::synth::find_card(cards, "SIGMA_B").has_value());
  EXPECT_FALSE(skyweave::synth::find_card(cards, "SIGMA_T").has_value());
}

// Two tiles of 6 columns against one: boxes stop at the tile edge, so the
// deviations differ only within BOX_X / 2 = 1 column of it (GRF columns 5
// and 6).
TEST(TesscullBox, TilesChangeOnlyTheColumnsBesideTheirEdge) {
  TempDir dir;
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(12, 6), kFrames);
  const auto one = deviations(dir, "one", {"-box"});
  const auto two = deviations(dir, "two", {"-box", "-tx", "6"});
  long differ_at_edge = 0;
  for (std::size_t k = 0; k < one.size(); ++k) {
    for (std::size_t i = 0; i < one[k].size(); ++i) {
      const double a = one[k][i], b = two[k][i];
      if ((std::isnan(a) && std::isnan(b)) || a == b) continue;
      const int column = static_cast<int>(i % 10) + kFrames[k].x_offset;
      EXPECT_TRUE(column == 5 || column == 6) << "frame " << k + 1 << " pixel " << i;
      ++differ_at_edge;
    }
  }
  EXPECT_GT(differ_at_edge, 0);
}

// Frames of one row of three pixels over a 3 x 1 grid: the 3 x 3 box of the
// middle pixel holds all valid values of every frame, its stack the middle
// values. Default BOX_MEDIAN_BIAS 1, so the box median of m = count - 1
// values. Frames of NaN make up the 4 frames (MIN_PIX_NUM) that a tile
// needs to be judged.
PlacedFrame row_frame(std::vector<float> values) {
  PlacedFrame f;
  f.nx = 3;
  f.ny = 1;
  f.values = std::move(values);
  return f;
}

// The box statistics at the middle pixel, through the binary: the example
// box (median 1, MAD 0) holding a stack value leaves the pixel unjudged;
// a stack outside it with fewer than 3 values is "too small", skipped and
// not an error; with 3 values the stack's own median and MAD judge it;
// a box band holding a stack value judges it by the box median and MAD.
TEST(TesscullBox, BoxStatisticsAtOnePixel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const double mad = 1.4826;
  struct Case {
    const char* what;
    std::vector<std::vector<float>> frames;
    std::vector<double> middle;  // each frame's deviation at the middle pixel
  };
  const Case cases[] = {
      {"box {1, 1, 1, 7, 9}, stack {1, 7}: centre 1, spread 0, not judged",
       {{1, 1, 1}, {9, 7, nan}},
       {NAN, NAN}},
      {"stack {5, 7} outside the box band [1, 1]: too small, skipped",
       {{1, 5, 1}, {1, 7, 1}},
       {NAN, NAN}},
      {"stack {5, 7, 9} outside [1, 1]: its median 7 and MAD 2 x 1.4826",
       {{1, 5, 1}, {1, 7, 1}, {1, 9, 1}},
       {-2 / (2 * mad), 0.0, 2 / (2 * mad)}},
      {"box {1, 2, 3, 4, 3, 6}: median 3, MAD 1.4826, stack {2, 3} inside",
       {{1, 2, 3}, {4, 3, 6}},
       {-1 / mad, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    std::vector<PlacedFrame> frames;
    for (const auto& v : c.frames) frames.push_back(row_frame(v));
    while (frames.size() < 4) frames.push_back(row_frame({nan, nan, nan}));
    skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(3, 1), frames);
    const auto r = skyweave::testing::run_program(
        "tesscull", {"-f", "grf.tbl", "-g", "geom.tbl", "-o", "dev", "-box"}, dir.path());
    ASSERT_EQ(r.exit_status, 0) << r.output;
    for (std::size_t k = 0; k < frames.size(); ++k) {
      const double v =
          read_fits_image(dir.file("frame_" + std::to_string(k + 1) + "_dev.fits")).pixels[1];
      const double expected = k < c.middle.size() ? c.middle[k] : NAN;
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(v)) << "frame " << k + 1 << ": " << v;
      } else {
        EXPECT_NEAR(v, expected, 1e-6) << "frame " << k + 1;
      }
    }
  }
}

}  // namespace
