// The pair measurement in-process: a pair measured from its second frame
// is the exact negative of the measurement from its first, which lets one
// measurement serve both rows of the dense form; and the median rule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "background/seamlevel/seamlevel_measure.h"
#include "synth/seeded_random.h"

namespace {

// One uniform draw u per pixel sets both the holes and the uncertainty. Below 0.03 the value is
// NaN, and above 0.95 the uncertainty is NaN when nan_uncs is set, so the two holes never fall on
// the same pixel. Finite uncertainties are 0.5 + u, which keeps them well away from 0.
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
  // The two seeds differ, so the frames share neither noise nor holes; the levels differ by 3.
  const FrameData a = frame(40, 3.0, 1, true), b = frame(40, 0.0, 2, true);
  // The box is 30 columns by 35 rows, 1050 pixels. About 8 percent of each frame's pixels have a
  // hole, so roughly 0.92 * 0.92 * 1050 = 890 are left where neither frame has one.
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
    // Each case works on copies, because clearing the uncertainties in one case must not reach the
    // cases after it.
    FrameData fa = a, fb = b;
    if (!c.uncs) fa.uncs.clear(), fb.uncs.clear();
    PairRules rules;
    rules.mode = c.mode;
    rules.one_unc_enough = c.one_unc_enough;
    MedianScratch scratch;
    const PairMeasure ab = measure_pair(fa, fb, box, rules, &scratch);
    const PairMeasure ba = measure_pair(fb, fa, swapped, rules, &scratch);
    // The equalities below would also hold for two empty measurements; this bound rules that out.
    EXPECT_GT(ab.used, 500) << c.name;
    EXPECT_EQ(ab.used, ba.used) << c.name;
    EXPECT_EQ(ab.weight, ba.weight) << c.name;
    // The comparison is exact on purpose: a tolerance would let through a sum that depends on
    // which frame comes first.
    EXPECT_EQ(ab.rhs, -ba.rhs) << c.name;
    EXPECT_EQ(ab.diff, -ba.diff) << c.name;
    EXPECT_NEAR(ab.rhs / ab.weight, 3.0, 0.3) << c.name;
  }
}

// Which pixels a pair uses: the sparse mean mode also takes a pixel with
// one NaN uncertainty u (variance 2u^2); a pixel whose variance is 0 is
// passed over with its diagnostic lines in mean mode only.
TEST(SeamlevelMeasure, PixelRulesOfTheFormsAndModes) {
  // Pixel by pixel: pixel 0 has variance 1 + 1 and weight 0.5; pixel 1 has variance 0; pixel 2
  // lacks b's uncertainty, so the sparse mean takes 2 * 2^2 = 8 and weight 1/8; pixel 3 has a NaN
  // value in b and is used by no mode. The sparse mean therefore sums to 0.625 over two pixels,
  // the others to 0.5 over one.
  FrameData a, b;
  a.nx = b.nx = 2;
  a.ny = b.ny = 2;
  a.values = {4.0f, 5.0f, 6.0f, 7.0f};
  b.values = {1.0f, 1.0f, 1.0f, NAN};
  a.uncs = {1.0f, 0.0f, 2.0f, 1.0f};
  b.uncs = {1.0f, 0.0f, NAN, 1.0f};
  const OverlapBox box{{0, 1, 0, 1}, {0, 1, 0, 1}};
  struct Case {
    const char* name;
    PairMode mode;
    bool sparse;
    long long used;
    double weight;
    const char* printed;
  };
  const std::vector<Case> cases = {
      {"dense mean", PairMode::kMean, false, 1, 0.5,
       "img 0 ovlp 1 indxi 1 indxo 1\nimg 5.000000 ovlp 1.000000 unc 0.000000 ovlpu 0.000000\n"},
      {"sparse mean", PairMode::kMean, true, 2, 0.5 + 1.0 / 8.0,
       "WARNING: Unc's = 0 in overlap area, not an allowed value. \nimg 0 ovlp 1 indxi 1 indxo "
       "1\n"},
      {"dense median", PairMode::kMedian, false, 1, 0.5, ""},
      {"sparse median", PairMode::kMedian, true, 1, 0.5, ""},
  };
  for (const Case& c : cases) {
    PairRules rules;
    rules.mode = c.mode;
    rules.one_unc_enough = c.sparse;
    rules.sparse_warning = c.sparse;
    rules.first_index = 0;
    rules.second_index = 1;
    MedianScratch scratch;
    testing::internal::CaptureStdout();
    const PairMeasure m = measure_pair(a, b, box, rules, &scratch);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(m.used, c.used) << c.name;
    EXPECT_DOUBLE_EQ(m.weight, c.weight) << c.name;
    // An empty string is a prefix of every output, so the silent modes need their own equality
    // check.
    if (std::string(c.printed).empty()) {
      EXPECT_EQ(out, "") << c.name;
    } else {
      // Only the start of the output is compared; further lines may follow it.
      EXPECT_EQ(out.rfind(c.printed, 0), 0u) << c.name << "\n" << out;
    }
  }
}

// An even count takes the mean of the two middle values: the last case sorts to 1 1 2 7 9 9 and
// gives (2 + 7) / 2 = 4.5.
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
