// The stack statistics over the cases that pin their rules down: median
// and MAD with and without index bias, the densest window, the clipped
// mean and its fall-back, the statistic switch with the uncertainty floor,
// the box judgement, and the three guarded edges (a negative variance from
// rounding, a bias outside the array, the fall-back past the end).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "outliers/common/stack_stats.h"
#include "synth/seeded_random.h"

namespace {

struct StatCase {
  const char* what;
  std::function<void(double*, double*, int*)> run;  // centre, spread, status/result
  double centre, spread;
  int result;
};

// Equal values whose mean of squares, in doubles, lies below their squared
// mean: a spread from the plain formula would be the root of a negative.
std::vector<double> rounding_below_zero() {
  for (double v = 0.1; v < 10.0; v += 0.0173) {
    std::vector<double> s(3, v);
    const double mean = (s[0] + s[1] + s[2]) / 3;
    const double squares = (s[0] * s[0] + s[1] * s[1] + s[2] * s[2]) / 3;
    if (squares - mean * mean < 0.0) return s;
  }
  return {};
}

int median_mad(std::vector<double> v, int bias, double* c, double* s) {
  return GetMedianMAD(v.data(), static_cast<int>(v.size()), bias, c, s);
}

void pix_stats(int option, bool use_unc, double floor, std::vector<double> v, double* c, double* s,
               int* code) {
  StackSettings settings;
  settings.thresh_option = option;
  StackContext ctx;
  ctx.use_unc = use_unc;
  ctx.unc_floor = floor;
  ModuleStatus status{0, 0};
  GetPixStats(settings, ctx, &status, v.data(), static_cast<int>(v.size()), c, s);
  *code = status.code;
}

TEST(StackStats, Cases) {
  const double nan = std::nan("");
  const std::vector<double> equal = rounding_below_zero();
  ASSERT_FALSE(equal.empty());
  const std::vector<StatCase> cases = {
      {"median {3,1,2}",
       [](double* c, double* s, int* r) {
         *r = median_mad({3, 1, 2}, 0, c, s);
       },
       2.0, 1.4826, 0},
      {"median {4,1,3,2}",
       [](double* c, double* s, int* r) {
         *r = median_mad({4, 1, 3, 2}, 0, c, s);
       },
       2.5, 1.4826, 0},
      {"bias 1 {1,2,3,4,100}",
       [](double* c, double* s, int* r) {
         *r = median_mad({1, 2, 3, 4, 100}, 1, c, s);
       },
       2.5, 1.4826, 0},
      {"single value", [](double* c, double* s, int* r) { *r = median_mad({7}, 0, c, s); }, 7.0,
       nan, 0},
      {"no value", [](double* c, double* s, int* r) { *r = median_mad({}, 0, c, s); }, 0.0, 0.0, 1},
      {"bias beyond the array {1,2,3}",  // taken as bias 2: m = 1, the lowest value
       [](double* c, double* s, int* r) {
         *r = median_mad({3, 2, 1}, 9, c, s);
       },
       1.0, 0.0, 0},
      {"negative bias {1,2,3}",
       [](double* c, double* s, int* r) {
         *r = median_mad({3, 2, 1}, -4, c, s);
       },
       2.0, 1.4826, 0},
      {"densest {5,5,5}",
       [](double* c, double* s, int* r) {
         const double v[] = {5, 5, 5};
         *r = GetBetterThreshold(v, 3, c, s);
       },
       5.0, 0.0, 0},
      {"densest, equal values that round below zero",
       [&](double* c, double* s, int* r) { *r = GetBetterThreshold(equal.data(), 3, c, s); },
       equal[0], 0.0, 0},
      {"densest {1,1.1,9,50}",  // closest pair 1, 1.1; window +-0.4 holds both
       [](double* c, double* s, int* r) {
         const double v[] = {1, 1.1, 9, 50};
         *r = GetBetterThreshold(v, 4, c, s);
       },
       1.05, 0.05, 0},
      {"clipped mean a = b = 0, none kept: values n/2 and n/2+1",
       [](double* c, double* s, int* r) {
         const double v[] = {1, 2, 4, 8};
         GetThreshold(v, 4, 0, 0, c, s);
         *r = 0;
       },
       4.0, 8.0, 0},
      {"clipped mean a = b = 0, n = 2: no element after the middle",
       [](double* c, double* s, int* r) {
         const double v[] = {1, 2};
         GetThreshold(v, 2, 0, 0, c, s);
         *r = 0;
       },
       2.0, 0.0, 0},
      {"clipped mean a = b = 0 keeps the values equal to the mean",
       [](double* c, double* s, int* r) {
         const double v[] = {3, 3, 3};
         GetThreshold(v, 3, 0, 0, c, s);
         *r = 0;
       },
       3.0, 0.0, 0},
      {"option 4 without the floor",
       [](double* c, double* s, int* r) {
         pix_stats(4, false, 0.5, {1, 2, 3}, c, s, r);
       },
       0.0, 0.0, 0},
      {"option 4 with the floor",
       [](double* c, double* s, int* r) {
         pix_stats(4, true, 0.5, {1, 2, 3}, c, s, r);
       },
       0.0, 0.5, 0},
      {"option 1, three values below MIN_PIX_NUM: the floor",
       [](double* c, double* s, int* r) {
         pix_stats(1, true, 0.25, {1, 2, 30}, c, s, r);
       },
       2.0, 0.25, 0},
      {"option 1, floor below the MAD: the MAD",
       [](double* c, double* s, int* r) {
         pix_stats(1, true, 0.25, {1, 2, 3, 4, 5}, c, s, r);
       },
       3.0, 1.4826, 0},
      {"option 2 fails on a stack of NaN",
       [nan](double* c, double* s, int* r) {
         pix_stats(2, false, 0, {nan, nan, nan}, c, s, r);
       },
       0.0, 0.0, 0x110009},
      {"box {1,1,1,9} and stack {1,7}",
       [](double* c, double* s, int* r) {
         double box[] = {1, 1, 1, 9}, stack[] = {1, 7};
         ModuleStatus st{0, 0};
         GetBoxStats(StackContext{}, &st, stack, 2, box, 4, c, s);
         *r = st.code;
       },
       1.0, 0.0, 0},
      {"box {1,1,1,9} and stack {5,7}: too small",
       [](double* c, double* s, int* r) {
         double box[] = {1, 1, 1, 9}, stack[] = {5, 7};
         ModuleStatus st{0, 0};
         GetBoxStats(StackContext{}, &st, stack, 2, box, 4, c, s);
         *r = st.code;
       },
       0.0, 0.0, -1},
  };
  for (const StatCase& k : cases) {
    SCOPED_TRACE(k.what);
    double centre = 0.0, spread = 0.0;
    int result = 0;
    testing::internal::CaptureStdout();
    k.run(&centre, &spread, &result);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, k.result);
    if (k.result > 0 && k.result < 0x10000) continue;  // nothing computed
    EXPECT_NEAR(centre, k.centre, 1e-12);
    if (std::isnan(k.spread)) {
      EXPECT_TRUE(std::isnan(spread));
    } else {
      EXPECT_NEAR(spread, k.spread, 1e-12);
    }
  }
}

// The box median and MAD that GetBoxStats (and GetBoxStatsSorted, given
// the sorted box) answers with equal, bit for bit, those of GetMedianMAD's
// sorts, over boxes of every size a 5 x 5 box
// at depth 10 gives, with ties (values from a few levels) and without,
// with index biases from 0 to past the end, and with a NaN in the box.
TEST(StackStats, BoxStatisticsEqualThoseOfTheSorts) {
  skyweave::synth::SeededRandom rng(26);
  const auto same_bits = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  for (int n = 2; n <= 250; n += (n < 20 ? 1 : 7)) {
    for (int bias : {0, 1, 2, 3, n}) {
      for (bool ties : {false, true}) {
        for (bool with_nan : {false, true}) {
          SCOPED_TRACE(std::to_string(n) + " values, bias " + std::to_string(bias) +
                       (ties ? ", ties" : "") + (with_nan ? ", a NaN" : ""));
          std::vector<double> box(static_cast<std::size_t>(n));
          for (double& v : box) {
            v = ties ? std::floor(rng.uniform(0.0, 4.0)) : 1000.0 + rng.gaussian();
          }
          if (with_nan) box[static_cast<std::size_t>(n / 2)] = std::nan("");
          std::vector<double> sorted = box;
          double median = 0.0, mad = 0.0;
          ASSERT_EQ(GetMedianMAD(sorted.data(), n, bias, &median, &mad), 0);
          if (std::isnan(median) || std::isnan(mad)) continue;  // no stack value can lie inside
          StackContext ctx;
          ctx.median_bias = bias;
          ModuleStatus status{0, 0};
          double stack[] = {median, median + 1e9, median - 1e9};
          double centre = -1.0, spread = -1.0;
          GetBoxStats(ctx, &status, stack, 3, box.data(), n, &centre, &spread);
          EXPECT_EQ(status.code, 0);
          EXPECT_TRUE(same_bits(centre, median)) << centre << " " << median;
          EXPECT_TRUE(same_bits(spread, mad)) << spread << " " << mad;
          if (with_nan) continue;
          // The same box given sorted, as box mode keeps it along a row.
          GetBoxStatsSorted(ctx, &status, stack, 3, sorted.data(), n, &centre, &spread);
          EXPECT_EQ(status.code, 0);
          EXPECT_TRUE(same_bits(centre, median)) << centre << " " << median;
          EXPECT_TRUE(same_bits(spread, mad)) << spread << " " << mad;
        }
      }
    }
  }
}

TEST(StackStats, MessagesOfTheFailures) {
  double c = 0, s = 0;
  testing::internal::CaptureStdout();
  GetMedianMAD(nullptr, 0, 0, &c, &s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Illegal Array size in MedianMAD 0\n");
  const double nan = std::nan("");
  int code = 0;
  testing::internal::CaptureStdout();
  pix_stats(2, false, 0, {nan, nan, nan}, &c, &s, &code);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Max Iterations reached in threshold computation \n");
}

}  // namespace
