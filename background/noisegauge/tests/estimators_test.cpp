// The noise estimators on fixed samples, the fast Sn against its definition,
// and the recovery of a known noise from seeded images.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "background/noisegauge/noisegauge_estimators.h"
#include "background/noisegauge/noisegauge_grid.h"
#include "background/noisegauge/noisegauge_sn_definition.h"
#include "synth/seeded_random.h"

namespace {

// Tests the estimators on small samples with results worked out by hand, then the fast Sn against
// its definition on random samples, then all three estimators on synthetic planes of known noise.
// For the planes, seeded_plane makes the pixels, box_estimates runs FillGrid and collects the
// value at each box centre, and median condenses the 64 results. The last test chains filling,
// interpolation, edge copying and division in that order, because each step needs the noise values
// the one before it left. Fixed seeds keep the random samples the same from run to run.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FixedSample {
  const char* what;
  NoisegaugeEstimator estimator;
  std::vector<double> values;
  // NaN here means that the result itself must be NaN.
  double expected;
  // The number of NaN values in the sample, which the estimator reports through its last argument.
  int expected_bad;
};

TEST(NoisegaugeEstimators, FixedSamples) {
  std::vector<double> gauss_capped;  // 84 spread values and 16 at the maximum
  for (int k = 0; k < 84; ++k) gauss_capped.push_back(k);
  gauss_capped.insert(gauss_capped.end(), 16, 100.0);
  // For Sn of {1, 3} each value has the distances {0, 2}; the upper one, 2, is taken for both,
  // then scaled by 1.1926 and the factor 0.743 for two values. For sigma the mean is 2 and the
  // squares sum to 2, divided by n - 1 = 1. A single valid value would make that divisor 0, so NaN
  // is expected.
  const std::vector<FixedSample> rows = {
      {"Sn of {1, 3}", calculateDataScale, {1, 3}, 1.1926 * 0.743 * 2, 0},
      {"Sn ignores NaN", calculateDataScale, {kNaN, 1, kNaN, 3}, 1.1926 * 0.743 * 2, 2},
      {"sigma of {1, 3}", calculateSigma, {1, 3}, std::sqrt(2.0), 0},
      {"sigma ignores NaN", calculateSigma, {1, kNaN, 3}, std::sqrt(2.0), 1},
      {"sigma of one value", calculateSigma, {kNaN, 4}, kNaN, 1},
      {"equal values, sigma", calculateSigma, {7, 7, 7, 7, 7}, 0.0, 0},
      {"equal values, Sn", calculateDataScale, {7, 7, 7, 7, 7}, 0.0, 0},
      {"equal values, Gaussian width", calculateGaussDev, {7, 7, 7, 7, 7}, 0.0, 0},
      {"Gaussian width, no valid value", calculateGaussDev, {kNaN, kNaN}, kNaN, 2},
      {"Gaussian width, > 15.87 % at the maximum", calculateGaussDev, gauss_capped, 0.0, 0},
  };
  for (const FixedSample& row : rows) {
    // The estimators take a writable pointer, and the rows are const, so each call works on a
    // copy.
    std::vector<double> sample = row.values;
    // Starts at -1, so an estimator that never stores its count fails the check even where 0 is
    // expected.
    int bad = -1;
    const double got = row.estimator(sample.data(), static_cast<int>(sample.size()), &bad);
    // NaN compares false with everything, so EXPECT_NEAR could not confirm it.
    if (std::isnan(row.expected)) {
      EXPECT_TRUE(std::isnan(got)) << row.what << ": " << got;
    } else {
      EXPECT_NEAR(got, row.expected, 1e-12) << row.what;
    }
    EXPECT_EQ(bad, row.expected_bad) << row.what;
  }
}

TEST(NoisegaugeEstimators, SnSmallSampleFactor) {
  EXPECT_DOUBLE_EQ(noisegauge_sn_factor(9), 1.131);
  EXPECT_DOUBLE_EQ(noisegauge_sn_factor(10), 1.0);
  // Odd sizes above 9 follow m / (m - 0.9), here about 1.089. Size 9 does not: the formula would
  // give 1.111, not 1.131.
  EXPECT_DOUBLE_EQ(noisegauge_sn_factor(11), 11 / 10.1);
  EXPECT_DOUBLE_EQ(noisegauge_sn_factor(2), 0.743);
}

TEST(NoisegaugeEstimators, FastSnEqualsTheDefinition) {
  skyweave::synth::SeededRandom random(47);
  for (int trial = 0; trial < 300; ++trial) {
    // Draws in [0, 1) give sizes from 2 to 200, both odd and even, so the small-sample factors are
    // covered as well.
    const int m = 2 + static_cast<int>(random.uniform() * 199);
    std::vector<double> x(m);
    for (double& v : x) {
      v = 10.0 * random.gaussian();
      if (trial % 3 == 0) v = std::round(v);  // ties
    }
    // The definition must see the untouched x, so the fast version gets its own copy to reorder.
    std::vector<double> sample = x;
    int bad = 0;
    // Compared exactly: the fast version has to select the very same distance, not one close to
    // it.
    EXPECT_EQ(calculateDataScale(sample.data(), m, &bad), noisegauge_reference::sn_by_definition(x))
        << "trial " << trial << ", m = " << m;
  }
}

TEST(NoisegaugeEstimators, TrimKeepsTheCentre) {
  struct Row {
    std::vector<double> values;
    std::vector<double> kept;
  };
  // With a fraction of 0.5, ten values keep five, and nine keep four because 4.5 is cut down. Both
  // rows lose two values at the low end and three at the high end.
  const std::vector<Row> rows = {
      {{10, 1, 9, 2, 8, 3, 7, 4, 6, 5}, {3, 4, 5, 6, 7}},
      {{9, 1, 8, 2, 7, 3, 6, 4, 5}, {3, 4, 5, 6}},
  };
  for (const Row& row : rows) {
    std::vector<double> sample = row.values;
    const int kept = TrimData(sample.data(), static_cast<int>(sample.size()), 0.5f);
    ASSERT_EQ(kept, static_cast<int>(row.kept.size()));
    EXPECT_EQ(std::vector<double>(sample.begin(), sample.begin() + kept), row.kept);
  }
}

TEST(NoisegaugeEstimators, SortModesAndNaNLast) {
  std::vector<double> a = {9, 3, kNaN, 1, 2};
  // a[0] keeps its 9 although it is larger than the rest, which shows that the sorted range starts
  // at index 1. An array sorted this way needs n + 1 elements.
  EXPECT_EQ(sort(a.data(), 4, 1), 0);  // elements 1 to 4
  EXPECT_EQ(a[0], 9);
  EXPECT_EQ(a[1], 1);
  EXPECT_EQ(a[2], 2);
  EXPECT_EQ(a[3], 3);
  EXPECT_TRUE(std::isnan(a[4]));
  std::vector<double> b = {2, 1};
  // Mode 2 is refused with -1 and leaves the array in its old order.
  EXPECT_EQ(sort(b.data(), 2, 2), -1);
  EXPECT_EQ(b, (std::vector<double>{2, 1}));
}

TEST(NoisegaugeEstimators, ModelNoise) {
  const double gains[4] = {5, 5, 5, 5};
  const std::vector<double> plane = {1000, -5, 0, kNaN};
  const std::vector<double> read_noise(4, 10.0);
  std::vector<double> noise(4);
  EXPECT_EQ(calculateModel(plane.data(), noise.data(), 4, gains, read_noise.data(), 20.0), 0);
  // The square of 14.8324 is 220: 1000 / 5 = 200 from the signal over the gain, and 20 from the
  // read noise and the last argument together.
  EXPECT_NEAR(noise[0], 14.8324, 1e-4);
  EXPECT_NEAR(plane[0] / noise[0], 67.420, 1e-3);
  // The value -5 gives the same noise as 0, so a negative pixel does not lower the variance.
  EXPECT_EQ(noise[1], noise[2]);
  EXPECT_TRUE(std::isnan(noise[3]));

  // Read channels follow the column modulo 4 on a width divisible by 4.
  const double channel_gains[4] = {1, 2, 4, 8};
  const int nx = 8;
  const int ny = 3;
  const std::vector<double> flat(nx * ny, 64.0);
  const std::vector<double> no_read_noise(nx * ny, 0.0);
  std::vector<double> channel_noise(nx * ny);
  calculateModel(flat.data(), channel_noise.data(), nx * ny, channel_gains, no_read_noise.data(),
                 0.0);
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) {
      // Column 2 has gain 4, so its noise is sqrt(64 / 4) = 4 in every row.
      EXPECT_DOUBLE_EQ(channel_noise[y * nx + x], std::sqrt(64.0 / channel_gains[x % 4]));
    }
  }
}

// A 256 x 256 plane of sigma-5 noise on a tilted background, with an
// optional hot pixel in every 32 x 32 box.
std::vector<double> seeded_plane(double background_tilt, bool hot_pixels, std::uint64_t seed) {
  skyweave::synth::SeededRandom random(seed);
  std::vector<double> plane(256 * 256);
  for (int y = 0; y < 256; ++y) {
    for (int x = 0; x < 256; ++x) {
      // The tilt scales the whole background, its constant 100 included, so a tilt of 0 leaves
      // pure noise around zero.
      plane[y * 256 + x] =
          background_tilt * (100.0 + 0.02 * x + 0.01 * y) + 5.0 * random.gaussian();
    }
  }
  if (hot_pixels) {
    for (int j = 0; j < 8; ++j) {
      // Box (i, j) gets its hot pixel at column 32 i + 9, row 32 j + 5, away from the centre.
      // 5.0e4 is 10000 times the noise.
      for (int i = 0; i < 8; ++i) plane[(j * 32 + 5) * 256 + i * 32 + 9] += 5.0e4;
    }
  }
  return plane;
}

// The 64 box estimates of a plane.
std::vector<double> box_estimates(const std::vector<double>& plane, NoisegaugeEstimator estimator) {
  std::vector<double> noise(plane.size(), 0.0);
  std::vector<int> bad(64);
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(FillGrid(plane.data(), 256, 256, noise.data(), 32, 32, bad.data(), estimator, 0, 1.0f),
            kFillGridDone);
  std::vector<double> estimates;
  for (int j = 0; j < 8; ++j) {
    // FillGrid leaves the estimate at offset 15 of a 32-pixel box, so box i = 1, j = 2 is read at
    // column 47, row 79.
    for (int i = 0; i < 8; ++i) estimates.push_back(noise[(j * 32 + 15) * 256 + i * 32 + 15]);
  }
  return estimates;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  // Averages the two middle values, which is right for an even count of at least two; the 64
  // estimates use v[31] and v[32].
  return 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

TEST(NoisegaugeEstimators, RecoverSeededNoise) {
  struct Row {
    const char* what;
    NoisegaugeEstimator estimator;
    double median_tolerance;  // relative
    double box_error;         // relative standard error of one box of 1024 samples
  };
  const Row rows[] = {
      {"standard deviation", calculateSigma, 0.01, 0.022},
      {"data scale", calculateDataScale, 0.015, 0.030},
      {"Gaussian width", calculateGaussDev, 0.025, 0.049},
  };
  const std::vector<double> plane = seeded_plane(1.0, false, 4711);
  for (const Row& row : rows) {
    const std::vector<double> estimates = box_estimates(plane, row.estimator);
    EXPECT_NEAR(median(estimates), 5.0, 5.0 * row.median_tolerance) << row.what;
    // Four standard errors leave room for the most extreme of 64 boxes: 4 * 5 * 0.022 = 0.44 for
    // the standard deviation.
    for (double e : estimates) EXPECT_NEAR(e, 5.0, 4 * 5.0 * row.box_error) << row.what;
  }
}

// One hot pixel per box: the Gaussian width spans min to max and collapses;
// the data scale does not notice.
TEST(NoisegaugeEstimators, HotPixelCollapsesGaussianWidthOnly) {
  // The same seed as in RecoverSeededNoise, so the two planes differ only in the hot pixels.
  const std::vector<double> plane = seeded_plane(1.0, true, 4711);
  for (double e : box_estimates(plane, calculateGaussDev)) EXPECT_LT(e, 1.0);
  for (double e : box_estimates(plane, calculateDataScale)) EXPECT_NEAR(e, 5.0, 4 * 5.0 * 0.030);
}

TEST(NoisegaugeEstimators, SignalToNoiseOfPureNoiseHasUnitRms) {
  std::vector<double> plane = seeded_plane(0.0, false, 815);
  std::vector<double> noise(plane.size(), 0.0);
  std::vector<int> bad(64);
  ASSERT_EQ(
      FillGrid(plane.data(), 256, 256, noise.data(), 32, 32, bad.data(), calculateSigma, 0, 1.0f),
      kFillGridDone);
  // FillGrid set only the box centres. The pixels between them are still 0 and would turn into NaN
  // in ComputeSNR, and so would the sum.
  BiLinearInterp(noise.data(), 256, 256, 32, 32, 0);
  EdgeExtrapolate(noise.data(), 256, 256, 32, 32, 0);
  // Divides in place: from here on plane holds signal to noise, not pixel values.
  ComputeSNR(plane.data(), noise.data(), static_cast<long>(plane.size()));
  double sum2 = 0.0;
  for (double v : plane) sum2 += v * v;
  EXPECT_NEAR(std::sqrt(sum2 / plane.size()), 1.0, 0.03);
}

}  // namespace
