// The co-addition kernel on stacks at one pixel: every row gives the five
// products, written out by hand from the weighting rules, and the coverage
// statistics of small tiles.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "coadd/tesssum/tesssum_kernel.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

struct Sample {
  float v, s, c;
  double t;
};

struct StackCase {
  const char* what;
  CoaddSettings settings;
  bool unc_images, cov_images;  // uncertainty / coverage windows given
  std::vector<Sample> stack;
  // image, uncertainty, standard uncertainty, coverage, exposure coverage
  double expected[5];
  long used;
};

CoaddSettings settings(bool use_unc, bool time, bool unc_given) {
  CoaddSettings s;
  s.use_unc = use_unc;
  s.time_weight = time;
  s.std_unc = true;
  s.unc_given = unc_given;
  return s;
}

std::vector<StackCase> stack_cases() {
  const double nan = std::nan("");
  return {
      {"plain mean of three", settings(false, false, false), false, false,
       {{1, 1, 1, 1}, {2, 1, 1, 1}, {6, 1, 1, 1}},
       // Q = 41, N = 3, m = 3: (41 - 27) / 6
       {3.0, nan, std::sqrt(14.0 / 6.0), 3.0, 0.0}, 3},
      {"inverse-variance weights", settings(true, false, true), true, false,
       {{10, 1, 1, 1}, {20, 2, 1, 1}},
       // weights 1 and 1/4; N = 2, m = 15, Q = 500
       {15.0 / 1.25, 1.0 / std::sqrt(1.25), 5.0, 2.0, 0.0}, 2},
      {"coverage and time weights", settings(false, true, true), true, true,
       {{4, 1, 0.5f, 2}, {8, 1, 1, 3}},
       // c t = 1, 3; E = 4, Cov = 1.5, W = 4; m = 7, Q = 208
       {7.0, std::sqrt(4.0 / 1.5) / 2.0, 1.0, 1.5, 4.0}, 2},
      {"all weights at once", settings(true, true, true), true, true,
       {{4, 2, 0.5f, 2}, {8, 1, 1, 3}},
       // c t / s^2 = 0.25, 3: image (1 + 24) / 3.25; m = (4 + 24) / 4 = 7
       {25.0 / 3.25, std::sqrt(4.0 / 1.5) / std::sqrt(3.25), 1.0, 1.5, 4.0}, 2},
      {"s = 0, NaN s and NaN v unused", settings(false, false, true), true, false,
       {{5, 1, 1, 1}, {100, 0, 1, 1}, {200, kNaN, 1, 1}, {kNaN, 1, 1, 1}},
       {5.0, 1.0, nan, 1.0, 0.0}, 1},
      {"no sample", settings(true, true, true), true, true, {{kNaN, 1, 1, 1}},
       {nan, nan, nan, 0.0, 0.0}, 0},
      {"one sample with c t = 1: no spread", settings(false, false, false), false, false,
       {{7, 1, 1, 1}}, {7.0, nan, nan, 1.0, 0.0}, 1},
      {"a zero coverage is used, adds nothing", settings(false, false, false), false, true,
       {{3, 1, 0, 1}}, {nan, nan, nan, 0.0, 0.0}, 1},
  };
}

void expect_value(float actual, double expected, const std::string& what) {
  if (std::isnan(expected)) {
    EXPECT_TRUE(std::isnan(actual)) << what << ": " << actual;
  } else {
    EXPECT_NEAR(actual, expected, 1e-6 * std::fabs(expected) + 1e-7) << what;
  }
}

TEST(TesssumKernel, StacksAtOnePixelGiveAllFiveProducts) {
  const CoaddProduct products[5] = {CoaddProduct::kImage, CoaddProduct::kUncertainty,
                                    CoaddProduct::kStdUncertainty, CoaddProduct::kCoverage,
                                    CoaddProduct::kExpCoverage};
  const char* names[5] = {"image", "uncertainty", "std uncertainty", "coverage", "exposure"};
  for (const StackCase& c : stack_cases()) {
    CoaddTile tile;
    tile.reset(1, 1, c.settings);
    long used = 0;
    for (const Sample& s : c.stack) {
      CoaddWindow w;
      w.values = &s.v;
      w.uncs = c.unc_images ? &s.s : nullptr;
      w.covs = c.cov_images ? &s.c : nullptr;
      w.stride = 1;
      w.integ_time = s.t;
      used += tile.add(w, TileImageOverlap{});
    }
    EXPECT_EQ(used, c.used) << c.what;
    for (int p = 0; p < 5; ++p) {
      std::vector<float> out;
      tile.product(products[p], &out);
      ASSERT_EQ(out.size(), 1u);
      expect_value(out[0], c.expected[p], std::string(c.what) + ", " + names[p]);
    }
  }
}

// The standard uncertainty of a stack far above zero: its sums would cancel
// in single precision.
TEST(TesssumKernel, StandardUncertaintyOnAHighBackground) {
  CoaddTile tile;
  tile.reset(1, 1, settings(false, false, false));
  const float values[4] = {10000.0f - 1.5f, 10000.0f - 0.5f, 10000.0f + 0.5f, 10000.0f + 1.5f};
  for (const float& v : values) {
    CoaddWindow w;
    w.values = &v;
    w.stride = 1;
    tile.add(w, TileImageOverlap{});
  }
  std::vector<float> out;
  tile.product(CoaddProduct::kStdUncertainty, &out);
  // variance of the mean: sum of squared deviations 5 over N (N - 1) = 12
  EXPECT_NEAR(out[0], std::sqrt(5.0 / 12.0), 1e-6);
}

struct StatsCase {
  std::vector<float> coverage;  // one value per pixel of a 1-row tile
  float min, max, median;
};

TEST(TesssumKernel, CoverageStatistics) {
  const std::vector<StatsCase> cases = {
      {{1, 2, 0, 2, 3}, 1, 3, 2},
      {{1, 2, 3, 4}, 1, 4, 2.5f},
      {{4, kNaN, 1, 0}, 1, 4, 2.5f},  // NaN left out
      {{0, 0}, 1e20f, -1e20f, 0},     // no nonzero coverage
  };
  for (const StatsCase& c : cases) {
    const int n = static_cast<int>(c.coverage.size());
    CoaddTile tile;
    tile.reset(n, 1, settings(false, false, false));
    std::vector<float> values(c.coverage.size(), 1.0f);
    CoaddWindow w;
    w.values = values.data();
    w.covs = c.coverage.data();
    w.stride = n;
    TileImageOverlap o;
    o.tile_col1 = o.image_col1 = n - 1;
    tile.add(w, o);
    std::vector<float> scratch;
    const CoverageStats st = tile.coverage_stats(&scratch);
    EXPECT_EQ(st.min, c.min);
    EXPECT_EQ(st.max, c.max);
    EXPECT_EQ(st.median, c.median);
  }
}

// A window lands on the tile where the overlap's tile bounds say, rows
// `stride` apart in the window.
TEST(TesssumKernel, WindowsLandAtTheirTileBounds) {
  CoaddTile tile;
  tile.reset(4, 3, settings(false, false, false));
  const std::vector<float> window = {1, 2, 9, 3, 4, 9};  // 2 x 2 used of a 3-wide window
  CoaddWindow w;
  w.values = window.data();
  w.stride = 3;
  TileImageOverlap o;
  o.tile_col0 = 2;
  o.tile_col1 = 3;
  o.tile_row0 = 1;
  o.tile_row1 = 2;
  EXPECT_EQ(tile.add(w, o), 4);
  std::vector<float> image;
  tile.product(CoaddProduct::kImage, &image);
  for (int i = 0; i < 12; ++i) {
    const float expected[12] = {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 1, 2, kNaN, kNaN, 3, 4};
    if (std::isnan(expected[i])) {
      EXPECT_TRUE(std::isnan(image[i])) << i;
    } else {
      EXPECT_EQ(image[i], expected[i]) << i;
    }
  }
}

}  // namespace
