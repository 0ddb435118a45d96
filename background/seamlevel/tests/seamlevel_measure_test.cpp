// The pair measurement in-process: a pair measured from its second frame
// is the exact negative of the measurement from its first, which lets one
// measurement serve both rows of the dense form; and the median rule.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "background/seamlevel/seamlevel_measure.h"
#include "tests/synth/seeded_random.h"

namespace {

FrameData frame(int n, double level, std::uint64_t seed, bool nan_uncs) {
  skyweave::synth::SeededRandom rng(seed);
  FrameData f;
  f.nx = f.ny = n;
  for (int i = 0; i < n * n; ++i) {
    const double u = rng.uniform();
    f.values.push_back(u < 0.03 ? NAN : static_cast<float>(level + rng.gaussian()));
    f.uncs.push_back(nan_uncs && u > 0.95 ? NAN : static_cast<float>(0.5 + u));
  }
  return f;
}

TEST(SeamlevelMeasure, SecondSideIsTheExactNegative) {
  const FrameData a = frame(40, 3.0, 1, true), b = frame(40, 0.0, 2, true);
  const OverlapBox box{{10, 39, 5, 39}, {0, 29, 0, 34}};
  const OverlapBox swapped{box.second, box.first};
  struct Case {
    const char* name;
    PairMode mode;
    bool one_unc_enough;
    bool uncs;
  };
  for (const Case& c : std::vector<Case>{{"mean", PairMode::kMean, false, true},
                                         {"mean, no uncertainties", PairMode::kMean, false, false},
                                         {"sparse mean", PairMode::kMean, true, true},
                                         {"median", PairMode::kMedian, false, true}}) {
    FrameData fa = a, fb = b;
    if (!c.uncs) fa.uncs.clear(), fb.uncs.clear();
    PairRules rules;
    rules.mode = c.mode;
    rules.one_unc_enough = c.one_unc_enough;
    MedianScratch scratch;
    const PairMeasure ab = measure_pair(fa, fb, box, rules, &scratch);
    const PairMeasure ba = measure_pair(fb, fa, swapped, rules, &scratch);
    EXPECT_GT(ab.used, 500) << c.name;
    EXPECT_EQ(ab.used, ba.used) << c.name;
    EXPECT_EQ(ab.weight, ba.weight) << c.name;
    EXPECT_EQ(ab.rhs, -ba.rhs) << c.name;
    EXPECT_EQ(ab.diff, -ba.diff) << c.name;
    EXPECT_NEAR(ab.rhs / ab.weight, 3.0, 0.3) << c.name;
  }
}

TEST(SeamlevelMeasure, MedianOfOddEvenAndOneValue) {
  struct Case {
    std::vector<float> values;
    float median;
  };
  for (const Case& c : std::vector<Case>{{{5.0f}, 5.0f},
                                         {{3.0f, 1.0f, 2.0f}, 2.0f},
                                         {{4.0f, 1.0f, 3.0f, 2.0f}, 2.5f},
                                         {{1.0f, 1.0f, 7.0f, 9.0f, 9.0f, 2.0f}, 4.5f}}) {
    std::vector<float> v = c.values;
    EXPECT_EQ(median_of(&v), c.median);
  }
}

}  // namespace
