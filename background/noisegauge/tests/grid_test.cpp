// The box grid: centres, interpolation, edge copies, bad-pixel results, S/N.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "background/noisegauge/noisegauge_grid.h"

namespace {

// Checks the grid steps on small planes where the right value of each pixel is known beforehand.
// FillGrid puts one estimate at each box centre, BiLinearInterp fills the rectangle between the
// outermost centres, and EdgeExtrapolate copies its border outwards, so they are called in that
// order. Two tests set the centres by hand to try the last two steps without an estimator.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// An estimator that reports the box's first pixel, so a box's identity is
// visible at its centre.
double first_value(double* sample, int, int* bad) {
  *bad = 0;
  // Good enough because the test that uses it gives all pixels of a box the same value.
  return sample[0];
}

TEST(NoisegaugeGrid, EstimatesSitAtBoxCentres) {
  const int n = 20;
  std::vector<double> plane(n * n);
  for (int y = 0; y < n; ++y) {
    // Integer division makes each box constant and distinct: box column 3, row 2 holds 33. The
    // leading 1 keeps the first box apart from the untouched zeros.
    for (int x = 0; x < n; ++x) plane[y * n + x] = 1 + 10 * (x / 5) + y / 5;
  }
  std::vector<double> noise(n * n, 0.0);
  // Starts at -1, so the zeros expected at the end prove that a count was stored for each of the
  // 16 boxes.
  std::vector<int> bad(16, -1);
  ASSERT_EQ(FillGrid(plane.data(), n, n, noise.data(), 5, 5, bad.data(), first_value, 0, 1.0f),
            kFillGridDone);
  for (int y = 0; y < n; ++y) {
    for (int x = 0; x < n; ++x) {
      const bool centre = x % 5 == 2 && y % 5 == 2;
      EXPECT_EQ(noise[y * n + x], centre ? 1 + 10 * (x / 5) + y / 5 : 0.0) << x << "," << y;
    }
  }
  EXPECT_EQ(bad, std::vector<int>(16, 0));
}

// A field linear in x and y is reproduced exactly between the centres
// (interpolation weights in integer arithmetic would make it blocky), and
// the border copies the clamped rectangle value.
TEST(NoisegaugeGrid, LinearFieldAndClampedEdges) {
  const int nx = 20;
  const int ny = 20;
  auto field = [](int x, int y) { return 2.0 + 0.3 * x + 0.7 * y; };
  std::vector<double> noise(nx * ny, 0.0);
  // Sets only the centres, at 2, 7, 12 and 17 in both directions, as FillGrid would.
  for (int y = 2; y < ny; y += 5) {
    for (int x = 2; x < nx; x += 5) noise[y * nx + x] = field(x, y);
  }
  BiLinearInterp(noise.data(), nx, ny, 5, 5, 0);
  EdgeExtrapolate(noise.data(), nx, ny, 5, 5, 0);
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      // Outside the centres the nearest point of the rectangle counts: pixel (0, 19) expects
      // field(2, 17) = 14.5.
      const int xs = std::min(std::max(x, 2), 17);
      const int ys = std::min(std::max(y, 2), 17);
      EXPECT_NEAR(noise[y * nx + x], field(xs, ys), 1e-12) << x << "," << y;
    }
  }
}

TEST(NoisegaugeGrid, EdgeAndSingleRowOfBoxes) {
  // Edge 2 on 16 x 10 with boxes 4 x 6: three box columns, one row.
  const int nx = 16;
  const int ny = 10;
  std::vector<double> noise(nx * ny, 0.0);
  const int y0 = 2 + noisegauge_box_centre(6);  // 4
  // The centres lie at columns 3, 7 and 11 (edge 2, offset 1, then steps of 4) and hold 10, 20 and
  // 30.
  for (int i = 0; i < 3; ++i) noise[y0 * nx + 2 + 1 + 4 * i] = 10.0 * (i + 1);
  BiLinearInterp(noise.data(), nx, ny, 4, 6, 2);
  EdgeExtrapolate(noise.data(), nx, ny, 4, 6, 2);
  for (int y = 0; y < ny; ++y) {
    EXPECT_DOUBLE_EQ(noise[y * nx + 0], 10.0);
    // Column 5 is halfway between the centres at 3 and 7, hence 15. With one row of boxes, each
    // image row must equal row 4.
    EXPECT_DOUBLE_EQ(noise[y * nx + 5], 15.0);
    EXPECT_DOUBLE_EQ(noise[y * nx + 15], 30.0);
  }
}

TEST(NoisegaugeGrid, OneBoxFillsThePlane) {
  const int n = 256;
  std::vector<double> plane(n * n);
  // Spreads the values 0 to 12 over the plane, so that the standard deviation is not 0.
  for (int k = 0; k < n * n; ++k) plane[k] = (k * 7919) % 13;
  std::vector<double> noise(n * n, 0.0);
  std::vector<int> bad(1);
  ASSERT_EQ(FillGrid(plane.data(), n, n, noise.data(), n, n, bad.data(), calculateSigma, 0, 1.0f),
            kFillGridDone);
  const double estimate = noise[127 * n + 127];
  EXPECT_GT(estimate, 0.0);
  BiLinearInterp(noise.data(), n, n, n, n, 0);
  EdgeExtrapolate(noise.data(), n, n, n, n, 0);
  // With a single centre there is nothing to interpolate, so each pixel must be an exact copy.
  for (double v : noise) ASSERT_EQ(v, estimate);
}

TEST(NoisegaugeGrid, BadPixelResults) {
  struct Row {
    int masked;  // of the 25 pixels of the first box
    int expected;
  };
  // 12 of 25 bad pixels are still accepted, and 13 are more than half. With 24 a single value
  // remains, for which calculateSigma has no result.
  const Row rows[] = {{12, kFillGridDone}, {13, kFillGridTooManyBad}, {24, kFillGridUndefinedBox}};
  for (const Row& row : rows) {
    std::vector<double> plane(10 * 10);
    for (int k = 0; k < 100; ++k) plane[k] = k % 7;
    int masked = 0;
    // Masks column by column, and both loops stop at the wanted count: 13 takes two full columns
    // and three pixels of the next.
    for (int x = 0; x < 5 && masked < row.masked; ++x) {
      for (int y = 0; y < 5 && masked < row.masked; ++y, ++masked) plane[y * 10 + x] = kNaN;
    }
    std::vector<double> noise(100, 0.0);
    std::vector<int> bad(4, 0);
    EXPECT_EQ(FillGrid(plane.data(), 10, 10, noise.data(), 5, 5, bad.data(), calculateSigma, 0,
                       1.0f),
              row.expected)
        << row.masked;
  }
}

TEST(NoisegaugeGrid, SignalToNoise) {
  std::vector<double> values = {10, 10, 10, -6};
  const std::vector<double> noise = {4, 0, kNaN, 3};
  ComputeSNR(values.data(), noise.data(), 4);
  EXPECT_EQ(values[0], 2.5);
  // Zero noise must give NaN, not the infinity that a plain division would.
  EXPECT_TRUE(std::isnan(values[1]));
  EXPECT_TRUE(std::isnan(values[2]));
  EXPECT_EQ(values[3], -2.0);
}

}  // namespace
