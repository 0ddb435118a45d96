/*
 * Checks daxpy, dswap, dscal and idamax against plain loops over the same random data. For the
 * three that write, strided lays out the operands, the loop works on a copy and the kernel on the
 * original, and same_bits then compares the whole buffers, so a stray write between or after the
 * elements fails as well as a wrong value. The loops find their elements through position, the
 * same mapping that strided used to place them.
 */
#include "support/solver/blas1.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "synth/seeded_random.h"

namespace {

// Lies outside the -10 to 10 range of the random elements, so a gap read as an element stands out.
constexpr double kSentinel = -12345.0;

// Physical position of logical element i (0-based) of an n-vector with
// stride inc: a negative stride holds the vector from the far end.
std::size_t position(int n, int inc, int i) {
  const int step = inc < 0 ? -inc : inc;
  // With n = 3, stride 2 puts elements 0, 1, 2 at 0, 2, 4, and stride -2 puts them at 4, 2, 0.
  return static_cast<std::size_t>(inc > 0 ? i * step : (n - 1 - i) * step);
}

// A strided vector: sentinels everywhere but at its n elements.
std::vector<double> strided(int n, int inc, skyweave::synth::SeededRandom& rng) {
  const int step = inc < 0 ? -inc : inc;
  // The 3 extra slots leave a tail to catch overruns and keep the buffer non-empty when n is 0.
  std::vector<double> v(static_cast<std::size_t>(n * step + 3), kSentinel);
  for (int i = 0; i < n; ++i) v[position(n, inc, i)] = rng.uniform(-10.0, 10.0);
  return v;
}

// Comparing bytes tells 0.0 from -0.0 and lets a NaN match itself, which == on doubles would not.
bool same_bits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

const int kBothSigns[] = {1, -1, 2, -2};
const int kPositive[] = {1, 2, 3};

}  // namespace

TEST(Blas1, DaxpyMatchesNaiveLoop) {
  skyweave::synth::SeededRandom rng(11);
  for (int n = 0; n <= 13; ++n) {
    for (int incx : kBothSigns) {
      for (int incy : kBothSigns) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incx " << incx << " incy " << incy);
        const std::vector<double> x = strided(n, incx, rng);
        std::vector<double> y = strided(n, incy, rng);
        std::vector<double> expected = y;
        const double alpha = 0.75;
        for (int i = 0; i < n; ++i) {
          // The match is exact, so daxpy has to round as this loop does; fusing the multiply and
          // add in only one of them could change the last bit.
          expected[position(n, incy, i)] += alpha * x[position(n, incx, i)];
        }
        daxpy(n, alpha, x.data(), incx, y.data(), incy);
        EXPECT_TRUE(same_bits(y, expected));
      }
    }
  }
}

TEST(Blas1, DaxpyWithZeroAlphaOrNoElementsDoesNothing) {
  // The NaN shows that alpha 0 skips the arithmetic: 0.0 * NaN is NaN and would spoil y[0].
  std::vector<double> x = {NAN, 1.0, 2.0};
  std::vector<double> y = {1.0, 2.0, 3.0};
  const std::vector<double> before = y;
  daxpy(3, 0.0, x.data(), 1, y.data(), 1);
  daxpy(0, 2.0, x.data(), 1, y.data(), 1);
  daxpy(-1, 2.0, x.data(), 1, y.data(), 1);
  EXPECT_TRUE(same_bits(y, before));
}

TEST(Blas1, DswapMatchesNaiveLoop) {
  skyweave::synth::SeededRandom rng(12);
  for (int n = 0; n <= 13; ++n) {
    for (int incx : kBothSigns) {
      for (int incy : kBothSigns) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incx " << incx << " incy " << incy);
        std::vector<double> x = strided(n, incx, rng);
        std::vector<double> y = strided(n, incy, rng);
        std::vector<double> ex = x;
        std::vector<double> ey = y;
        for (int i = 0; i < n; ++i) {
          // Both right-hand sides read the untouched x and y, so no temporary is needed, but the
          // loop must run before dswap.
          ex[position(n, incx, i)] = y[position(n, incy, i)];
          ey[position(n, incy, i)] = x[position(n, incx, i)];
        }
        dswap(n, x.data(), incx, y.data(), incy);
        EXPECT_TRUE(same_bits(x, ex));
        EXPECT_TRUE(same_bits(y, ey));
      }
    }
  }
}

TEST(Blas1, DscalMatchesNaiveLoop) {
  skyweave::synth::SeededRandom rng(13);
  for (int n = 0; n <= 13; ++n) {
    for (int incx : kPositive) {
      SCOPED_TRACE(testing::Message() << "n " << n << " incx " << incx);
      std::vector<double> x = strided(n, incx, rng);
      std::vector<double> expected = x;
      for (int i = 0; i < n; ++i) expected[position(n, incx, i)] *= -1.5;
      dscal(n, -1.5, x.data(), incx);
      EXPECT_TRUE(same_bits(x, expected));
    }
  }
  // Non-positive strides and empty vectors leave x alone.
  std::vector<double> x = {1.0, 2.0};
  dscal(2, 3.0, x.data(), 0);
  dscal(2, 3.0, x.data(), -1);
  dscal(0, 3.0, x.data(), 1);
  EXPECT_EQ(x, (std::vector<double>{1.0, 2.0}));
}

TEST(Blas1, IdamaxMatchesNaiveLoop) {
  skyweave::synth::SeededRandom rng(14);
  for (int n = 0; n <= 13; ++n) {
    for (int incx : kPositive) {
      for (int trial = 0; trial < 5; ++trial) {
        SCOPED_TRACE(testing::Message() << "n " << n << " incx " << incx << " trial " << trial);
        std::vector<double> x = strided(n, incx, rng);
        // Small integers of both signs: many ties in absolute value.
        for (int i = 0; i < n; ++i) x[position(n, incx, i)] = std::floor(rng.uniform(-3.0, 4.0));
        // Stays 0 for an empty vector; otherwise the result counts from 1.
        int expected = 0;
        // Below any absolute value, so a vector of zeros gives 1, not 0.
        double best = -1.0;
        for (int i = 0; i < n; ++i) {
          const double a = std::fabs(x[position(n, incx, i)]);
          // Strictly greater, so the first of several equal maxima wins.
          if (a > best) {
            best = a;
            expected = i + 1;
          }
        }
        EXPECT_EQ(idamax(n, x.data(), incx), expected);
      }
    }
  }
  // -3.0 and 3.0 tie in absolute value, and the earlier one, element 2, is expected.
  const double v[] = {1.0, -3.0, 3.0};
  EXPECT_EQ(idamax(3, v, 1), 2);
  EXPECT_EQ(idamax(1, v, 1), 1);
  EXPECT_EQ(idamax(0, v, 1), 0);
  EXPECT_EQ(idamax(3, v, 0), 0);
}
