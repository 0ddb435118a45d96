// Means and second moments, median, MAD, mode and the index sort.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "pixcore/statistics.h"
#include "pixcore/tests/test_support.h"

namespace {

using namespace pixcore;
using pixcore_test::captured_stdout;

// Checks the statistics routines against small samples worked out by hand, in float, double and,
// for the moments, integer types. The moment and normalizing tests also capture standard output,
// because those routines answer empty or null input with a printed line, while the median and mode
// give NaN for an empty sample. An out-of-range mode fraction ends the process, so that test runs
// in a child. The index sort is checked by property on generated keys, through
// expect_sorted_index, and once against an exact order.
const float kNanF = std::numeric_limits<float>::quiet_NaN();

TEST(PixcoreStatistics, MeansSkipNanAndAccumulateWide) {
  // The NaN is left out of the divisor as well as the sum: (1 + 3) / 2 = 2. With no usable value
  // left the mean is NaN, not zero.
  float f[] = {1.0f, kNanF, 3.0f};
  EXPECT_FLOAT_EQ(compute_mean(f, 3), 2.0f);
  float all_nan[] = {kNanF, kNanF};
  EXPECT_TRUE(std::isnan(compute_mean(all_nan, 2)));
  // A short sum overflows at 32768 and an int sum at 2^31.
  std::vector<short> s(4, 30000);
  EXPECT_EQ(compute_mean(s.data(), 4), 30000);
  std::vector<int> big(3, 2000000000);
  EXPECT_EQ(compute_mean(big.data(), 3), 2000000000);
  // Integer means truncate toward zero: -7 / 3 = -2.33 gives -2, where rounding down would give
  // -3.
  int trunc[] = {-7, 0, 0};
  EXPECT_EQ(compute_mean(trunc, 3), -2);
  // 2^24 + 1 ... summed in float would stall at 2^24.
  std::vector<float> many(1 << 20, 100.0f);
  many.push_back(100.0f + 1024.0f * 1024.0f);
  EXPECT_NEAR(compute_mean(many.data(), static_cast<int>(many.size())), 101.0, 1e-3);
}

TEST(PixcoreStatistics, SecondMomentIsTheMeanOfSquares) {
  // The mean is not subtracted: (1 + 4 + 9) / 3 = 14/3, where a variance about the mean would give
  // 2/3.
  float f[] = {1, 2, 3};
  EXPECT_FLOAT_EQ(compute_variance(f, 3), 14.0f / 3.0f);
  double d[] = {1, 2, 3};
  EXPECT_DOUBLE_EQ(compute_variance(d, 3), 14.0 / 3.0);
  short s[] = {30000, 30000};
  EXPECT_DOUBLE_EQ(compute_variance(s, 2), 9e8);
  // 70000 squared is 4.9e9, past the int range, so the squares must be formed in a wider type.
  int i[] = {70000, 0};
  EXPECT_DOUBLE_EQ(compute_variance(i, 2), 70000.0 * 70000.0 / 2);
  // Unlike compute_mean, the second moment does not skip NaN; one NaN makes the whole result NaN.
  float with_nan[] = {1, kNanF};
  EXPECT_TRUE(std::isnan(compute_variance(with_nan, 2)));
}

TEST(PixcoreStatistics, ZeroSizeAndNullArraysPrintAndGiveZero) {
  float f[] = {1};
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(compute_mean(f, 0), 0.0f); }),
            "request to compute mean of a zero size array can not be fulfilled\n");
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(compute_mean(static_cast<int*>(nullptr), 3), 0); }),
            "request to compute mean of a NULL array can not be fulfilled\n");
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(compute_variance(f, 0), 0.0f); }),
            "request to compute variance of a zero size array can not be fulfilled\n");
  EXPECT_EQ(captured_stdout([&] { normalize_data(static_cast<float*>(nullptr), 2); }),
            "request to normalize of a NULL array can not be fulfilled\n");
  // Each value is divided by the sum of the non-NaN values, 1 + 3 = 4, and the NaN stays in place.
  float n[] = {1, 3, kNanF};
  normalize_data(n, 3);
  EXPECT_FLOAT_EQ(n[0], 0.25f);
  EXPECT_FLOAT_EQ(n[1], 0.75f);
  EXPECT_TRUE(std::isnan(n[2]));
}

TEST(PixcoreStatistics, MedianAndMadTable) {
  struct Row {
    std::vector<double> v;
    double median, mad;
  };
  // The MAD is the median absolute deviation times 1.4826. In the first row the median is 3, the
  // sorted deviations are 0 1 1 2 97 and their median is 1. An even count averages the two middle
  // values, for the median and for the deviations alike.
  const std::vector<Row> rows = {
      {{1, 2, 3, 4, 100}, 3, 1.4826},
      {{10, 10, 11, 20}, 10.5, 0.5 * 1.4826},  // the merge runs to the left end
      {{5}, 5, 0},
      {{2, 8}, 5, 3 * 1.4826},
      {{4, 1, 3}, 3, 1 * 1.4826},
      {{7, 7, 7, 7, 7, 7}, 7, 0},
      {{1, 2, 4, 8, 16, 32}, 6, 4.5 * 1.4826},  // deviations 2 2 4 5 10 26
  };
  for (const Row& r : rows) {
    std::vector<double> d = r.v;
    // No row expects -1, so an output that is never written fails the comparison.
    double median = -1, mad = -1;
    Median_MAD(d.data(), static_cast<int>(d.size()), &median, &mad);
    EXPECT_DOUBLE_EQ(median, r.median);
    EXPECT_NEAR(mad, r.mad, 1e-12);
    EXPECT_EQ(d, r.v) << "the caller's array is not sorted";
    std::vector<float> f(r.v.begin(), r.v.end());
    float fm = -1, fmad = -1, fmed2 = -1;
    Median_MAD(f.data(), static_cast<int>(f.size()), &fm, &fmad);
    ComputeMedian(f.data(), static_cast<int>(f.size()), &fmed2);
    EXPECT_FLOAT_EQ(fm, static_cast<float>(r.median));
    EXPECT_FLOAT_EQ(fmed2, static_cast<float>(r.median));
    EXPECT_NEAR(fmad, r.mad, 1e-5);
  }
}

TEST(PixcoreStatistics, EmptySamplesGiveNanWithoutReadingOutside) {
  // The array has one readable element, but the length passed is 0. The outputs start at 0, so the
  // NaN must really be stored.
  float v[1] = {1};
  float median = 0, mad = 0, mode = 0;
  Median_MAD(v, 0, &median, &mad);
  EXPECT_TRUE(std::isnan(median) && std::isnan(mad));
  ComputeMedian(v, 0, &median);
  EXPECT_TRUE(std::isnan(median));
  EXPECT_EQ(ComputeMode(v, 0, &mode, 0.5f), 1);
  EXPECT_TRUE(std::isnan(mode));
}

TEST(PixcoreStatistics, NanValuesSortLastAndCount) {
  // NaN entries count toward the length: the middle of five is 3, while dropping them would give
  // 2.
  float v[] = {kNanF, 1, kNanF, 2, 3};
  float median = 0;
  ComputeMedian(v, 5, &median);  // sorted 1 2 3 NaN NaN
  EXPECT_FLOAT_EQ(median, 3.0f);
}

TEST(PixcoreStatistics, MarkOutliersNegatesFlagsBeyondTheLimits) {
  // The value 100 lies 97 above the median and turns its flag from 1 to -1. The NaN entry keeps
  // its 1, and -50 keeps its 0 although it is 53 below.
  double v[] = {1, 2, 3, 4, 100, std::nan(""), -50};
  int flags[] = {1, 1, 1, 1, 1, 1, 0};
  double median = 0, mad = 0;
  Mark_Outliers_Median_MAD(v, 7, &median, &mad, 3.0, 3.0, flags);
  EXPECT_DOUBLE_EQ(median, 3.0);
  const std::vector<int> expected = {1, 1, 1, 1, -1, 1, 0};  // a flag of 0 stays 0
  EXPECT_EQ(std::vector<int>(flags, flags + 7), expected);
}

TEST(PixcoreStatistics, ModeOfTheShortestWindow) {
  // With k = 0.4 * 5 = 2, a window runs from s[i] to s[i + k]. The narrowest is 2 .. 2.2, starting
  // at 1, and an even k averages the two values around its middle: (2 + 2.1) / 2 = 2.05.
  float f[] = {1, 2, 2.1f, 2.2f, 9};
  float mode = 0;
  EXPECT_EQ(ComputeMode(f, 5, &mode, 0.4f), 0);
  EXPECT_FLOAT_EQ(mode, 2.05f);
  double d[] = {1, 2, 2.1, 2.2, 9};
  double dmode = 0;
  // The double form prints k, so its output is captured and checked as well.
  const std::string out = captured_stdout([&] { EXPECT_EQ(ComputeMode(d, 5, &dmode, 0.4), 0); });
  EXPECT_EQ(out, "2\n");
  EXPECT_DOUBLE_EQ(dmode, 2.05);
  // k odd: the window's middle value.
  double odd[] = {0, 5, 5.1, 5.2, 5.3, 20, 40};
  // The added 1e-9 keeps fraction times n from landing just below 3, so that k is 3 even when
  // truncated.
  EXPECT_EQ(captured_stdout([&] { EXPECT_EQ(ComputeMode(odd, 7, &dmode, 3.0 / 7 + 1e-9), 0); }), "3\n");
  EXPECT_DOUBLE_EQ(dmode, 5.1);  // window 5 .. 5.3 starts at 1: s[1 + 3/2]
  // First window best, or k = n: the median, result 1.
  double first[] = {1, 1.1, 5, 9, 20};
  EXPECT_EQ(ComputeMode(first, 5, &dmode, 0.2), 1);
  EXPECT_DOUBLE_EQ(dmode, 5.0);
  EXPECT_EQ(ComputeMode(f, 5, &mode, 1.0f), 1);
  EXPECT_FLOAT_EQ(mode, 2.1f);
}

class PixcoreStatisticsExit : public pixcore_test::PixcoreTest {};

void mode_with_fraction(float fraction) {
  float v[] = {1, 2};
  float mode = 0;
  ComputeMode(v, 2, &mode, fraction);
}

TEST_F(PixcoreStatisticsExit, FractionOutOfRangeEndsTheRunWithStatusOne) {
  // Zero is outside the accepted range, while 1.0 is inside it, as the mode test above shows. Each
  // call runs in a child, whose exit(0) is reached only if ComputeMode returns, which then fails
  // the status check.
  for (float fraction : {0.0f, 1.5f, -0.1f}) {
    EXPECT_EXIT(
        {
          std::fflush(stdout);
          dup2(2, 1);
          mode_with_fraction(fraction);
          std::exit(0);
        },
        ::testing::ExitedWithCode(1), pixcore_test::literal("is out of range 0-1\n"))
        << fraction;
  }
}

// The keys the index names ascend, and the index is a permutation of first..last.
void expect_sorted_index(const std::vector<double>& keys, int first, int last, const std::vector<int>& index) {
  // Index entries are 1-based key numbers, hence the extra slot here and the - 1 at each lookup.
  std::vector<int> seen(keys.size() + 1, 0);
  for (int p = first; p <= last; ++p) {
    const int k = index[p - 1];
    // The range checks come before the count because k is used as a subscript of seen.
    ASSERT_GE(k, first);
    ASSERT_LE(k, last);
    ++seen[k];
    if (p > first) {
      ASSERT_LE(keys[index[p - 2] - 1], keys[k - 1]) << "position " << p;
    }
  }
  for (int k = first; k <= last; ++k) ASSERT_EQ(seen[k], 1) << "entry " << k;
}

TEST(PixcoreStatistics, IndexSortProperty) {
  std::mt19937 rng(7);
  // The sizes straddle 10, the longest run whose ties keep their order, so short and partitioned
  // ranges are both covered.
  for (int n : {1, 10, 11, 12, 1000}) {
    for (int distinct : {3, 1000000}) {  // many duplicates, then few
      std::vector<double> keys(n);
      std::uniform_int_distribution<int> pick(0, distinct - 1);
      for (double& k : keys) k = pick(rng) * 0.5;
      // An entry the sort leaves at -1 fails the lower range check.
      std::vector<int> index(n, -1);
      dsortp(keys.data(), 1, n, index.data());
      expect_sorted_index(keys, 1, n, index);
    }
  }
  // Already sorted, reversed and constant keys (partition worst cases).
  for (int pattern = 0; pattern < 3; ++pattern) {
    std::vector<double> keys(1000);
    for (int i = 0; i < 1000; ++i) keys[i] = pattern == 0 ? i : (pattern == 1 ? -i : 4.0);
    std::vector<int> index(1000);
    dsortp(keys.data(), 1, 1000, index.data());
    expect_sorted_index(keys, 1, 1000, index);
  }
}

TEST(PixcoreStatistics, IndexSortOfASubrangeKeepsTiesInOrder) {
  // Positions 3..10 only; equal keys of a run of at most 10 keep their order.
  std::vector<double> keys = {9, 9, 5, 1, 5, 0, 5, 2, 1, 7, 9, 9};
  std::vector<int> index(keys.size(), 0);
  dsortp(keys.data(), 3, 10, index.data());
  // The first and last entries lie outside the sorted range and must keep their initial 0.
  EXPECT_EQ(index[0], 0);
  EXPECT_EQ(index[11], 0);
  const std::vector<int> expected = {6, 4, 9, 8, 3, 5, 7, 10};
  EXPECT_EQ(std::vector<int>(index.begin() + 2, index.begin() + 10), expected);
}

}  // namespace
