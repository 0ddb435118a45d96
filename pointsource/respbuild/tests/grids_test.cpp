// The grids and the outlier steps in-process: sizes, offsets and shifts,
// every sample filled (the far edge too), the coverage of masked taps,
// the window estimator, the stamp rejection, the back-projection of
// outlying samples and the zero edge, and centres that cannot carry a grid.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "pixcore/tests/test_support.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/tests/grid_reference.h"
#include "pointsource/respbuild/tests/respbuild_fixtures.h"

namespace {

using respbuild::ImageStack;

// Fixture for tests that fill an ImageStack by hand, run its grid or outlier steps directly and
// compare the results with worked tables or the formulas in grid_reference.h. The box sizes, the
// smallest stamp sizes and the registered flag are static, so they outlive any one stack and are
// set anew before each test. Min_ImageX and Min_ImageY start at the largest int because fill_stack
// only ever lowers them; without the reset, a smaller stamp in one test would set the minimum for
// the next.
class GridTest : public pixcore_test::PixcoreTest {
 protected:
  void SetUp() override {
    PixcoreTest::SetUp();
    ImageStack::Default_BoxX = ImageStack::Default_BoxY = 7;
    ImageStack::Min_ImageX = ImageStack::Min_ImageY = 2147483647;
    ImageStack::registered = 1;
  }
};

std::vector<float> star_pixels(int w, int h, double x, double y, double sigma = 1.5) {
  respbuild_test::StampSpec s;
  s.nx = w;
  s.ny = h;
  s.stars = {{x, y, 1.0e4, sigma}};
  const std::vector<double> p = respbuild_test::stamp_pixels(s);
  return {p.begin(), p.end()};
}

// A one-stamp stack centred at (xc, yc), gridded at `factor`.
void grid_one(ImageStack& stack, const std::vector<float>& pixels, int w, int h, float xc, float yc,
              int factor) {
  // The order matters: fill_stack sets the centres to 0, so they are written after it, and
  // AllocatePRFMemory needs them in place because a grid's size and offset follow from its centre.
  // BicubicPRF then fills the arrays that were allocated.
  respbuild_test::fill_stack(stack, {pixels}, {{w, h}});
  stack.X_Center = {xc};
  stack.Y_Center = {yc};
  stack.min_prf_x = stack.min_prf_y = 1 << 30;
  stack.AllocatePRFMemory(factor);
  stack.BicubicPRF();
}

// Checks the geometry against hand-worked numbers first and then the samples against a direct
// convolution, so a mistake shared by the program and the reference in sizing would still show in
// the table.
TEST_F(GridTest, SizesOffsetsAndShiftsAndEverySampleFilled) {
  struct Case {
    const char* what;
    int w;
    float xc;
    int factor;
    int size, offset;
    float shift;  // after the reduction
  };
  // The grid reaches as far as the nearer edge allows, less 1.5 pixels. For 12.3 at factor 2 that
  // is 21 - 12.3 - 1.5 = 7.2 pixels, or 14 whole half-pixel steps a side, hence 29 samples. The
  // start is 12.3 - 7 - 1.5 = 3.8: offset 3 and shift 0.8, reduced by one half-pixel step to 0.3.
  // For width 22, 21 - 11.6 - 1.5 = 7.9 gives 7 steps a side and 15 samples.
  const Case cases[] = {
      {"21 px centred at 10.5, factor 1", 21, 10.5f, 1, 19, 0, 0.0f},
      {"21 px centred at 10.5, factor 4", 21, 10.5f, 4, 73, 0, 0.0f},
      {"12.3 at factor 2: right branch", 21, 12.3f, 2, 29, 3, 0.3f},
      {"an even width of 22 uses 21", 22, 11.6f, 1, 15, 3, 0.1f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageStack stack;
    const std::vector<float> pixels = star_pixels(c.w, 21, c.xc, 10.5);
    grid_one(stack, pixels, c.w, 21, c.xc, 10.5f, c.factor);
    EXPECT_EQ(stack.prf_x[0], c.size);
    EXPECT_EQ(stack.image_prf_offset_x[0], c.offset);
    EXPECT_NEAR(stack.shift_x[0], c.shift, 1e-5);
    EXPECT_EQ(stack.prf_x[0], respbuild_test::grid_axis(c.w, c.xc, c.factor).size);
    // Every sample equals the test's own convolution, the last column and
    // row included.
    const std::vector<double> in(pixels.begin(), pixels.end());
    const std::vector<double> expected = respbuild_test::reference_grid(
        in, c.w, 21, c.xc, 10.5, c.factor, c.factor, stack.prf_x[0], stack.prf_y[0], -0.5);
    double peak = 0;
    for (double v : expected) peak = std::max(peak, v);
    ASSERT_EQ(stack.prf[0].size(), expected.size());
    for (size_t k = 0; k < expected.size(); ++k) {
      // The tolerance scales with the brightest sample, so it is loose in relative terms out in
      // the wings.
      ASSERT_NEAR(stack.prf[0][k], expected[k], 1e-5 * peak) << k;
    }
    // The far corner is so faint that a value left at 0 could pass the peak-scaled comparison
    // above; requiring it to be positive shows that the last sample really was written.
    EXPECT_GT(stack.prf[0].back(), 0.0);
  }
  // The 12.3 case skips its first sub-step: the first sample sits at 5.3.
  ImageStack stack;
  grid_one(stack, star_pixels(21, 21, 12.3, 10.5), 21, 21, 12.3f, 10.5f, 2);
  EXPECT_NEAR(stack.image_prf_offset_x[0] + 1.5 + stack.shift_x[0] + 0.5, 5.3, 1e-5);
}

// The four cubic weights along an axis sum to 1 whatever alpha is, so a flat stamp must come back
// flat. Half way between pixels, alpha -0.5 gives 2 * (0.5625 - 0.0625) = 1 and alpha -1 gives 2 *
// (0.625 - 0.125) = 1. The value 3.25 is exact in a float, which allows the tight tolerance, and
// the 9.7 centre brings in uneven fractions.
TEST_F(GridTest, AConstantStampGivesTheConstantForAnyAlpha) {
  for (double alpha : {-0.5, -0.75, -0.3, -1.0}) {
    SCOPED_TRACE(alpha);
    ImageStack stack;
    respbuild_test::fill_stack(stack, {std::vector<float>(21 * 21, 3.25f)}, {{21, 21}});
    stack.Alpha.set_value(alpha);
    stack.X_Center = {10.5f};
    stack.Y_Center = {9.7f};
    stack.AllocatePRFMemory(4);
    stack.BicubicPRF();
    for (double v : stack.prf[0]) ASSERT_NEAR(v, 3.25, 1e-12);
    for (short c : stack.prf_cov[0]) ASSERT_EQ(c, 1);
  }
}

TEST_F(GridTest, AMaskedTapOfWeightZeroUncoversItsSample) {
  // Centre 10.5 at factor 1: sample (l, j) lies on pixel (l + 1, j + 1)'s
  // centre, where the taps at distance 1 have weight 0.
  ImageStack stack;
  respbuild_test::fill_stack(stack, {std::vector<float>(21 * 21, 1.0f)}, {{21, 21}});
  stack.Mask[0][static_cast<size_t>(10 * 21 + 11)] = 0;  // pixel (11, 10)
  stack.X_Center = stack.Y_Center = {10.5f};
  stack.AllocatePRFMemory(1);
  stack.BicubicPRF();
  const int nx = stack.prf_x[0];
  for (int j = 0; j < stack.prf_y[0]; ++j) {
    for (int l = 0; l < nx; ++l) {
      // Sample (l, j) reaches pixels l .. l + 3 and j .. j + 3.
      const bool touches = l <= 11 && 11 <= l + 3 && j <= 10 && 10 <= j + 3;
      // Coverage depends on which pixels a sample reaches, not on their weights. Pixel (11, 10)
      // therefore uncovers the 4 x 4 samples with l from 8 to 11 and j from 7 to 10, even where
      // its weight is 0 and the sample's value does not change.
      EXPECT_EQ(stack.prf_cov[0][static_cast<size_t>(j * nx + l)], touches ? 0 : 1)
          << l << "," << j;
    }
  }
  EXPECT_EQ(stack.prf_cov[0][static_cast<size_t>(9 * nx + 9)], 0);  // pixel (11, 10) at distance 1
}

TEST_F(GridTest, ACentreThatCannotCarryAGridIsUnusable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // At factor 4 a centre at 1.0 leaves 1.0 - 1.5 = -0.5 pixels, so the size formula gives 2 * (-2)
  // + 1 = -3; 20.0 does the same at the right edge, and 1.2 fails in y alone. A NaN centre fails
  // every ordered comparison and has no integer size. BicubicPRF is still called on each, so it
  // has to cope with a stamp that has no grid.
  const float cases[][2] = {{1.0f, 10.5f}, {20.0f, 10.5f}, {10.5f, 1.2f}, {nan, 10.5f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    ImageStack stack;
    respbuild_test::fill_stack(stack, {star_pixels(21, 21, 10.5, 10.5)}, {{21, 21}});
    stack.X_Center = {c[0]};
    stack.Y_Center = {c[1]};
    stack.AllocatePRFMemory(4);
    stack.BicubicPRF();
    EXPECT_EQ(stack.bad_image_index[0], respbuild::flag::kUnusableStar);
    EXPECT_TRUE(stack.prf[0].empty());
  }
}

TEST_F(GridTest, TheWindowEstimator) {
  struct Case {
    const char* what;
    std::vector<double> values;
    double x;
    int result;
    std::vector<bool> marked;
    double mean, sigma;  // NaN: not checked
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // In the first row the closest pair differs by 0.2 about 10.1, and the half-width unit is raised
  // to 5 % of that, 0.505. The window is 10.1 +/- 4 * 3 * 0.505, about 4.04 to 16.16, which leaves
  // out 30. The mean is 31.2 / 3 = 10.4, and sigma is the root of 0.56 / 3, about 0.432, dividing
  // by the number kept. In the last row the closest pair, 10 and 10.2, is found only by comparing
  // values two places apart.
  const std::vector<Case> cases = {
      {"10, 10.2, 11, 30", {10, 10.2, 11, 30}, 3, 0, {false, false, false, true}, 10.4, 0.432},
      {"two distinct values", {4, 9}, 3, 0, {false, false}, 6.5, 2.5},
      {"x = 0: no window", {10, 10.2, 11, 30}, 0, 1, {false, false, false, false}, nan, nan},
      {"one value", {7}, 3, 0, {false}, 7, 7},
      {"no value", {}, 3, 0, {}, 0, 0},
      {"a NaN is marked", {10, nan, 10.2, 11}, 3, 0, {false, true, false, false}, nan, nan},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> indices;
    // The estimator marks a value by making its index negative, so indices start at 1: a 0 could
    // not carry the sign.
    for (size_t i = 0; i < c.values.size(); ++i) indices.push_back(static_cast<int>(i) + 1);
    double mean = 0, sigma = 0;
    EXPECT_EQ(respbuild::MeanSigmaSetwithOutlier(c.values.data(), static_cast<int>(c.values.size()),
                                                 c.x, &mean, &sigma, indices.data()),
              c.result);
    for (size_t i = 0; i < indices.size(); ++i) {
      EXPECT_EQ(indices[i] < 0, c.marked[i]) << i;
    }
    if (!std::isnan(c.mean)) {
      EXPECT_NEAR(mean, c.mean, 1e-9);
    }
    if (!std::isnan(c.sigma)) {
      EXPECT_NEAR(sigma, c.sigma, 1e-3);
    }
    std::vector<bool> own;
    double own_mean = 0;
    // Runs the reference estimator over the same table, so that the tests which use it as their
    // yardstick rest on checked results.
    respbuild_test::reference_marks(c.values, c.x, &own_mean, &own);
    EXPECT_EQ(own, c.marked);
  }
}

TEST_F(GridTest, StampsWithTooManyOutlyingSamplesAreRejected) {
  struct Case {
    int marks, floor;
    bool rejected;
  };
  // The limit is the larger of the ratio's share and the floor, and a stamp is rejected only above
  // it. With the 0.1 ratio from fill_stack, 361 samples allow 36 (36.1 truncated), so 37 rejects;
  // a floor of 50 raises the limit, so 50 passes and 51 does not.
  const Case cases[] = {{36, 0, false}, {37, 0, true}, {50, 50, false}, {51, 50, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.marks);
    ImageStack stack;
    respbuild_test::fill_stack(stack, {std::vector<float>(21 * 21, 1.0f)}, {{21, 21}});
    stack.X_Center = stack.Y_Center = {10.5f};
    stack.Max_Number_Outliers.set_value(c.floor);
    stack.AllocatePRFMemory(1);
    // The counts in the table hold only for a 19 x 19 grid.
    ASSERT_EQ(stack.prf_x[0] * stack.prf_y[0], 361);
    // Coverage 0 stands for an outlying sample. It is written by hand after AllocatePRFMemory has
    // sized the array, and BicubicPRF is not run.
    for (int k = 0; k < c.marks; ++k) stack.prf_cov[0][static_cast<size_t>(k)] = 0;
    const std::string out = pixcore_test::captured_stdout([&] { stack.DetectOutliers(); });
    EXPECT_EQ(stack.bad_image_index[0], c.rejected ? respbuild::flag::kTooManyOutliers : 0);
    const std::string line =
        "Image #1 is rejected because of " + std::to_string(c.marks) + " outliers\n";
    EXPECT_EQ(out.find(line) != std::string::npos, c.rejected) << out;
    EXPECT_NE(
        out.find(std::string("The total of ") + (c.rejected ? "1" : "0") + " images rejected\n"),
        std::string::npos)
        << out;
  }
}

TEST_F(GridTest, OutlyingSamplesRejectTheirPixelsWhichAreRepaired) {
  struct Case {
    const char* what;
    float xc, yc;
    int edge;
    std::vector<std::pair<int, int>> marked;    // samples (l, j)
    std::vector<std::pair<int, int>> rejected;  // pixels (x, y)
    int flag;
  };
  // At centre 11 the grid starts at 11 - 8 - 1.5 = 1.5. Sample (2, 3) gives 0.5 each to pixels (4,
  // 4) and (5, 4), and sample (3, 3) gives 0.5 each to (5, 4) and (6, 4). Only (5, 4) reaches 1
  // and passes the strict 0.5 threshold when both are marked.
  const std::vector<Case> cases = {
      // sx = sy = 0: sample (l, j) puts weight 1 on pixel (l + 1, j + 1).
      {"weight 1 on one pixel", 10.5f, 10.5f, 0, {{2, 3}}, {{3, 4}}, 0},
      // xc = 11: offset 1, sx = 0.5, sample (l, j) halves over pixels
      // (l + 2, j + 1) and (l + 3, j + 1).
      {"half on each of two pixels: not above 0.5", 11.0f, 10.5f, 0, {{2, 3}}, {}, 0},
      {"two half weights on one pixel", 11.0f, 10.5f, 0, {{2, 3}, {3, 3}}, {{5, 4}}, 0},
      {"a rejected pixel in the centre box", 10.5f, 10.5f, 0, {{9, 9}}, {{10, 10}}, 8},
      {"Zero_Edge 2", 10.5f, 10.5f, 2, {{0, 0}}, {{1, 1}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ImageStack stack;
    const std::vector<float> pixels = star_pixels(21, 21, 10.5, 10.5, 2.0);
    respbuild_test::fill_stack(stack, {pixels}, {{21, 21}});
    stack.X_Center = {c.xc};
    stack.Y_Center = {c.yc};
    stack.Zero_Edge.set_value(c.edge);
    stack.AllocatePRFMemory(1);
    const int nx = stack.prf_x[0];
    for (const auto& [l, j] : c.marked) stack.prf_cov[0][static_cast<size_t>(j * nx + l)] = 0;
    pixcore_test::captured_stdout([&] { stack.ProjectOutliers(); });
    EXPECT_EQ(stack.bad_image_index[0], c.flag);
    // A flagged stamp is checked for its flag alone; nothing is required of its pixels.
    if (c.flag != 0) continue;
    std::vector<double> in(pixels.begin(), pixels.end());
    // Set to NaN so that ring_value passes over rejected pixels when it gathers neighbours.
    for (const auto& [x, y] : c.rejected) in[static_cast<size_t>(y * 21 + x)] = std::nan("");
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 21; ++x) {
        const size_t p = static_cast<size_t>(y * 21 + x);
        const bool rejected = std::find(c.rejected.begin(), c.rejected.end(),
                                        std::make_pair(x, y)) != c.rejected.end();
        const bool zeroed =
            c.edge > 0 && (x < c.edge || x > 21 - c.edge - 2 || y < c.edge || y > 21 - c.edge - 2);
        // Rejection takes precedence over the zero edge: pixel (1, 1) lies inside an edge of 2 but
        // must hold its ring value. That ring is taken from the pixels before any are zeroed, or
        // the repair would be pulled towards 0.
        const double expected =
            rejected ? respbuild_test::ring_value(in, 21, 21, x, y) : (zeroed ? 0.0 : pixels[p]);
        EXPECT_FLOAT_EQ(stack.Data[0][p], static_cast<float>(expected)) << x << "," << y;
        // A repaired pixel stays masked although it now holds a usable value, while zeroing an
        // edge pixel leaves its mask at 1.
        EXPECT_EQ(stack.Mask[0][p], rejected ? 0 : 1) << x << "," << y;
      }
    }
  }
}

}  // namespace
