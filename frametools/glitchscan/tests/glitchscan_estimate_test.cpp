// The background estimate against the test's own loop of the rule: the
// closest pair of storage neighbours seeds a window whose half-width, the
// gap times the number of values, doubles until it holds half the values.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "frametools/glitchscan/glitchscan.h"
#include "synth/fits_frames.h"
#include "synth/seeded_random.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Estimate {
  double mean = kNaN;
  double sigma = kNaN;
};

// The window sums about `centre` with half-width `half`.
Estimate window_estimate(const std::vector<float>& v, double centre, double half, long* count) {
  double s = 0, s2 = 0;
  *count = 0;
  for (float f : v) {
    const double x = f;
    if (std::isnan(x) || x < centre - half || x > centre + half) continue;
    ++*count;
    s += x;
    s2 += x * x;
  }
  Estimate e;
  e.mean = s / *count;
  e.sigma = std::sqrt(std::max(0.0, s2 / *count - e.mean * e.mean));
  return e;
}

// The rule written out plainly: pairs at distance 1, then 2, strict
// improvements of a gap that starts at 10000; windows doubled up to 10000
// times while they hold fewer than n/2 values. Without a pair, the first
// finite value is the centre.
Estimate reference(const std::vector<float>& v) {
  const int n = static_cast<int>(v.size());
  double gap = 10000.0, centre = kNaN;
  for (int distance = 1; distance <= 2; ++distance) {
    for (int i = distance; i < n; ++i) {
      const double a = v[i], b = v[i - distance];
      if (std::isnan(a) || std::isnan(b)) continue;
      const double d = std::fabs(a - b);
      if (d > 0 && d < gap) {
        gap = d;
        centre = (a + b) * 0.5;
      }
    }
  }
  for (int i = 0; i < n && std::isnan(centre); ++i) {
    if (std::isfinite(v[i])) centre = v[i];
  }
  Estimate e;
  long count = 0;
  for (int r = 0; r < 10000; ++r, gap *= 2) {
    e = window_estimate(v, centre, n * gap, &count);
    if (count >= n / 2) break;
  }
  return e;
}

Estimate estimate(const std::vector<float>& v) {
  Estimate e;
  EXPECT_EQ(glitchscan::GetBetterThreshold(v.data(), static_cast<int>(v.size()), &e.mean, &e.sigma),
            0);
  return e;
}

void expect_near_relative(double got, double want) {
  EXPECT_NEAR(got, want, 1e-9 * std::fabs(want) + 1e-300) << "want " << want;
}

std::vector<float> frame_values(const skyweave::synth::FrameDescription& f) {
  const std::vector<double> px = skyweave::synth::frame_pixels(f);
  return std::vector<float>(px.begin(), px.end());
}

TEST(GlitchEstimate, SeededFramesWithStarsMatchTheRule) {
  for (int seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 256;
    f.background = 100.0;
    f.noise_sigma = 2.0;
    f.noise_seed = 100 + seed;
    f.random_stars.count = 25;
    f.random_stars.seed = 200 + seed;
    f.random_stars.flux_min = 500;
    f.random_stars.flux_max = 5000;
    const std::vector<float> v = frame_values(f);
    const Estimate want = reference(v);
    const Estimate got = estimate(v);
    expect_near_relative(got.mean, want.mean);
    expect_near_relative(got.sigma, want.sigma);
    // The window's mean lies near the sky; its spread is narrower than the noise.
    EXPECT_NEAR(got.mean, 100.0, 1.5);
    EXPECT_GT(got.sigma, 0.5);
    EXPECT_LT(got.sigma, 3.0);
  }
}

// The rule's pair cases, each on a short run of values.
TEST(GlitchEstimate, PairCasesOfTheRule) {
  struct Case {
    const char* what;
    std::vector<float> values;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {"equal neighbours never seed", {5, 5, 5, 8, 8, 8, 20, 21, 30, 40, 50, 60}},
      {"gaps of 10000 or more never seed", {0, 10000, 0, 10000, 20000, 30000, 5, 10005}},
      {"the first of two equal gaps wins", {10, 12, 40, 60, 62, 90, 100, 200}},
      {"a pair at distance 2 beats a wider one at 1", {10, 30, 10.5f, 60, 100, 140}},
      {"NaN breaks pairs", {1, nan, 1.25f, 7, nan, 9, 30}},
      {"no finite pair: the first finite value", {nan, 3, nan, 40000, nan, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Estimate want = reference(c.values);
    const Estimate got = estimate(c.values);
    expect_near_relative(got.mean, want.mean);
    expect_near_relative(got.sigma, want.sigma);
  }
}

// A 64 x 64 frame on a coarse grid of values 400 apart, with two planted
// pairs 0.5 apart: the first (centre 150.25) seeds the window, and the
// fourth window (half-width 4096 * 0.5 * 8) is the first to hold half the
// frame: the values up to 150.25 + 16384.
TEST(GlitchEstimate, DesignedFrameStopsAtTheKnownWindow) {
  std::vector<float> v(64 * 64);
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<float>(100 + 400 * ((7 * i) % 50));
  v[1000] = 150.0f;
  v[1001] = 150.5f;
  v[3000] = 9000.0f;
  v[3001] = 9000.5f;
  v[2000] = v[2001] = v[2002] = 5000.0f;
  double s = 0, s2 = 0;
  long count = 0;
  for (float f : v) {
    if (f > 150.25 + 16384.0) continue;
    ++count;
    s += f;
    s2 += static_cast<double>(f) * f;
  }
  ASSERT_GE(count, 2048);
  long narrower = 0;
  window_estimate(v, 150.25, 8192.0, &narrower);
  ASSERT_LT(narrower, 2048);
  const Estimate got = estimate(v);
  expect_near_relative(got.mean, s / count);
  expect_near_relative(got.sigma, std::sqrt(s2 / count - (s / count) * (s / count)));
}

// A frame more than half NaN: the window ends holding every finite value.
TEST(GlitchEstimate, MostlyNaNFrameGivesAllFiniteValues) {
  skyweave::synth::SeededRandom random(7);
  std::vector<float> v(1024 * 1024);
  double s = 0, s2 = 0;
  long count = 0;
  for (float& f : v) {
    if (random.uniform() < 0.6) {
      f = std::numeric_limits<float>::quiet_NaN();
      continue;
    }
    f = static_cast<float>(100 + random.gaussian());
    ++count;
    s += f;
    s2 += static_cast<double>(f) * f;
  }
  const Estimate got = estimate(v);
  expect_near_relative(got.mean, s / count);
  expect_near_relative(got.sigma, std::sqrt(s2 / count - (s / count) * (s / count)));
}

TEST(GlitchEstimate, DegenerateFrames) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Rounding leaves this variance below 0: it is taken as 0.
  const Estimate constant = estimate(std::vector<float>(256 * 256, 1234.567f));
  EXPECT_EQ(constant.mean, static_cast<double>(1234.567f));
  EXPECT_EQ(constant.sigma, 0.0);
  for (const std::vector<float>& v :
       {std::vector<float>{}, std::vector<float>{42.0f}, std::vector<float>(100, nan)}) {
    const Estimate e = estimate(v);
    EXPECT_TRUE(std::isnan(e.mean));
    EXPECT_TRUE(std::isnan(e.sigma));
  }
}

}  // namespace
