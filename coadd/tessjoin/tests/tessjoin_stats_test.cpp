// Coverage statistics of a joined mosaic: least, greatest and median of
// the values that are neither 0 nor NaN, against a full sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "coadd/tessjoin/tessjoin.h"

namespace {

const float kNan = std::numeric_limits<float>::quiet_NaN();

struct StatsCase {
  std::vector<float> values;
  float min, max, median;
};

TEST(TessjoinStats, SmallSets) {
  const std::vector<StatsCase> cases = {
      {{1, 2, 3, 4}, 1, 4, 2.5f},
      {{3, 1, 2}, 1, 3, 2},
      {{0, kNan, 5, 0, kNan}, 5, 5, 5},
      {{4, 0, 4, 1, kNan, 1}, 1, 4, 2.5f},
      {{-2, 0, 3}, -2, 3, 0.5f},
      {{}, 1e20f, -1e20f, 0},
      {{0, kNan, 0}, 1e20f, -1e20f, 0},
  };
  for (const StatsCase& c : cases) {
    std::vector<float> buffer = c.values;
    const CoverageStats s = coverage_stats(&buffer);
    EXPECT_EQ(s.min, c.min);
    EXPECT_EQ(s.max, c.max);
    EXPECT_EQ(s.median, c.median);
  }
}

// The partial selection gives the value a full sort gives, odd and even.
TEST(TessjoinStats, MedianEqualsSortedMiddle) {
  std::mt19937 gen(7);
  std::uniform_int_distribution<int> coverage(0, 40);
  for (int n : {999, 1000, 4097}) {
    std::vector<float> values(static_cast<std::size_t>(n));
    for (float& v : values) v = static_cast<float>(coverage(gen)) * 0.25f;
    std::vector<float> sorted;
    for (float v : values) {
      if (v != 0.0f) sorted.push_back(v);
    }
    std::sort(sorted.begin(), sorted.end());
    const std::size_t m = sorted.size();
    const float expected =
        m % 2 ? sorted[m / 2] : (sorted[m / 2 - 1] + sorted[m / 2]) * 0.5f;
    const CoverageStats s = coverage_stats(&values);
    EXPECT_EQ(s.median, expected) << n;
    EXPECT_EQ(s.min, sorted.front());
    EXPECT_EQ(s.max, sorted.back());
  }
}

}  // namespace

