// undistort and distort against a plain double sum of the SIP terms, and
// their behaviour at the reference pixel, on linear pairs and on orders the
// tables cannot hold.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "libsrc/distort/distort.h"
#include "synth/seeded_random.h"

namespace {

using skyweave::synth::SeededRandom;

// sum over p + q <= order (and inside the table) of t[p][q] du^p dv^q, with
// the sum of the terms' magnitudes for the tolerance.
double naive_sum(const double (&t)[10][10], int order, double du, double dv, double* scale) {
  double sum = 0.0;
  *scale = 0.0;
  for (int p = 0; p < 10; ++p) {
    for (int q = 0; q < 10; ++q) {
      if (p + q > order) continue;
      const double term = t[p][q] * std::pow(du, p) * std::pow(dv, q);
      sum += term;
      *scale += std::fabs(term);
    }
  }
  return sum;
}

// Coefficients of size about 1/(50^(p+q)), so every power matters over a
// +-60 px offset; entries above the order hold garbage the evaluators must
// ignore.
void fill_random(double (&t)[10][10], int order, SeededRandom& rng) {
  for (int p = 0; p < 10; ++p) {
    for (int q = 0; q < 10; ++q) {
      t[p][q] = p + q <= order ? rng.uniform(-1.0, 1.0) * std::pow(50.0, -(p + q)) : 1e300;
    }
  }
}

DistCoeff random_coeff(int order, SeededRandom& rng) {
  DistCoeff c{};
  c.A_ORDER = order;
  c.B_ORDER = order > 0 ? order - 1 : 0;  // unequal orders catch a mixed-up order
  c.AP_ORDER = order;
  c.BP_ORDER = order;
  fill_random(c.A, c.A_ORDER, rng);
  fill_random(c.B, c.B_ORDER, rng);
  fill_random(c.AP, c.AP_ORDER, rng);
  fill_random(c.BP, c.BP_ORDER, rng);
  c.crpix1 = 512.3;
  c.crpix2 = -17.8;
  return c;
}

TEST(SipEvaluators, MatchNaiveDoubleSumForOrdersZeroToNine) {
  SeededRandom rng(20240607);
  for (int order = 0; order <= 9; ++order) {
    SCOPED_TRACE(order);
    const DistCoeff c = random_coeff(order, rng);
    for (int k = 0; k < 50; ++k) {
      const double u = c.crpix1 + rng.uniform(-60.0, 60.0);
      const double v = c.crpix2 + rng.uniform(-60.0, 60.0);
      double x, y, sa, sb;
      undistort(u, v, &c, &x, &y);
      const double fa = naive_sum(c.A, c.A_ORDER, u - c.crpix1, v - c.crpix2, &sa);
      const double fb = naive_sum(c.B, c.B_ORDER, u - c.crpix1, v - c.crpix2, &sb);
      EXPECT_NEAR(x, u + fa, 1e-13 * (std::fabs(u) + sa));
      EXPECT_NEAR(y, v + fb, 1e-13 * (std::fabs(v) + sb));
      double pu, pv;
      distort(u, v, &c, &pu, &pv);
      const double fap = naive_sum(c.AP, c.AP_ORDER, u - c.crpix1, v - c.crpix2, &sa);
      const double fbp = naive_sum(c.BP, c.BP_ORDER, u - c.crpix1, v - c.crpix2, &sb);
      EXPECT_NEAR(pu, u + fap, 1e-13 * (std::fabs(u) + sa));
      EXPECT_NEAR(pv, v + fbp, 1e-13 * (std::fabs(v) + sb));
    }
  }
}

TEST(SipEvaluators, ReferencePixelGivesTheConstantTerms) {
  SeededRandom rng(7);
  DistCoeff c = random_coeff(5, rng);
  double x, y, u, v;
  undistort(c.crpix1, c.crpix2, &c, &x, &y);
  EXPECT_EQ(x, c.crpix1 + c.A[0][0]);
  EXPECT_EQ(y, c.crpix2 + c.B[0][0]);
  distort(c.crpix1, c.crpix2, &c, &u, &v);
  EXPECT_EQ(u, c.crpix1 + c.AP[0][0]);
  EXPECT_EQ(v, c.crpix2 + c.BP[0][0]);

  const DistCoeff zero{};
  for (int order : {0, 3, 9}) {
    DistCoeff z = zero;
    z.A_ORDER = z.B_ORDER = z.AP_ORDER = z.BP_ORDER = order;
    z.crpix1 = 100.0;
    undistort(12.25, -3.5, &z, &x, &y);
    distort(12.25, -3.5, &z, &u, &v);
    EXPECT_EQ(x, 12.25);
    EXPECT_EQ(y, -3.5);
    EXPECT_EQ(u, 12.25);
    EXPECT_EQ(v, -3.5);
  }
}

TEST(SipEvaluators, ExactLinearPairRoundTripsTo1em12Pixel) {
  // Forward x - crpix = (I + L) (u - crpix); the reverse pair holds the exact
  // inverse, (I + L)^-1 - I.
  const double l[4] = {2.0e-3, -1.5e-3, 0.8e-3, 3.0e-3};
  const double m00 = 1 + l[0], m01 = l[1], m10 = l[2], m11 = 1 + l[3];
  const double det = m00 * m11 - m01 * m10;
  DistCoeff c{};
  c.A_ORDER = c.B_ORDER = c.AP_ORDER = c.BP_ORDER = 1;
  c.A[1][0] = l[0];
  c.A[0][1] = l[1];
  c.B[1][0] = l[2];
  c.B[0][1] = l[3];
  c.AP[1][0] = m11 / det - 1;
  c.AP[0][1] = -m01 / det;
  c.BP[1][0] = -m10 / det;
  c.BP[0][1] = m00 / det - 1;
  c.crpix1 = 1024.5;
  c.crpix2 = 1000.5;
  for (double u = 0.5; u <= 2048.5; u += 127.75) {
    for (double v = 0.5; v <= 2048.5; v += 101.5) {
      double x, y, bu, bv;
      undistort(u, v, &c, &x, &y);
      distort(x, y, &c, &bu, &bv);
      EXPECT_NEAR(bu, u, 1e-12);
      EXPECT_NEAR(bv, v, 1e-12);
    }
  }
}

TEST(SipEvaluators, OrdersOutsideTheTablesStayInsideThem) {
  // Set by a caller (the readers reject them): order 12 sums the entries the
  // table holds with p + q <= 12; a negative order adds nothing.
  SeededRandom rng(99);
  DistCoeff c{};
  for (int p = 0; p < 10; ++p)
    for (int q = 0; q < 10; ++q) c.A[p][q] = rng.uniform(-1.0, 1.0) * std::pow(20.0, -(p + q));
  c.A_ORDER = 12;
  c.B_ORDER = -3;
  c.crpix1 = 10.0;
  c.crpix2 = 20.0;
  double x, y, scale;
  undistort(25.0, 8.0, &c, &x, &y);
  const double want = 25.0 + naive_sum(c.A, 12, 15.0, -12.0, &scale);
  EXPECT_NEAR(x, want, 1e-13 * (25.0 + scale));
  EXPECT_EQ(y, 8.0);
}

// Along a line of constant v the polynomials in dv are evaluated once: every
// order the readers give, and those outside the tables, keep undistort's bits.
TEST(SipEvaluators, LineEvaluationKeepsUndistortsBits) {
  SeededRandom rng(4242);
  for (int order = -1; order <= 12; ++order) {
    SCOPED_TRACE(order);
    DistCoeff c = random_coeff(order < 0 ? 0 : (order > 9 ? 9 : order), rng);
    c.A_ORDER = order;
    c.B_ORDER = order > 0 ? order - 1 : order;
    double u[40], x[40], y[40];
    for (double& value : u) value = c.crpix1 + rng.uniform(-60.0, 60.0);
    const double v = c.crpix2 + rng.uniform(-60.0, 60.0);
    undistort_line(u, 40, v, &c, x, y);
    for (int i = 0; i < 40; ++i) {
      double xi, yi;
      undistort(u[i], v, &c, &xi, &yi);
      EXPECT_EQ(std::memcmp(&x[i], &xi, sizeof xi), 0) << i;
      EXPECT_EQ(std::memcmp(&y[i], &yi, sizeof yi), 0) << i;
    }
  }
}

}  // namespace

namespace {

// Points on a line in any direction; the restriction of the reverse
// polynomials to it agrees with the nested evaluation to the rounding of the
// terms (coefficients of every power up to order 9, offsets of 120 px), and positions off the line, too few or non-finite ones leave the
// evaluation to the caller.
TEST(SipEvaluators, RayEvaluationMatchesDistortAlongAnyLine) {
  SeededRandom rng(87);
  for (int order = 0; order <= 9; ++order) {
    for (int line = 0; line < 20; ++line) {
      SCOPED_TRACE(testing::Message() << "order " << order << " line " << line);
      const DistCoeff c = random_coeff(order, rng);
      const double turn = rng.uniform(0.0, 6.283185307179586);
      const double x0 = c.crpix1 + rng.uniform(-60.0, 60.0), y0 = c.crpix2 + rng.uniform(-60.0, 60.0);
      double x[41], y[41], u[41], v[41];
      for (int i = 0; i < 41; ++i) {
        const double s = rng.uniform(-60.0, 60.0);
        x[i] = x0 + s * std::cos(turn);
        y[i] = y0 + s * std::sin(turn);
      }
      ASSERT_TRUE(distort_ray(x, y, 41, &c, u, v));
      for (int i = 0; i < 41; ++i) {
        double ui, vi, scale_u, scale_v;
        distort(x[i], y[i], &c, &ui, &vi);
        naive_sum(c.AP, c.AP_ORDER, x[i] - c.crpix1, y[i] - c.crpix2, &scale_u);
        naive_sum(c.BP, c.BP_ORDER, x[i] - c.crpix1, y[i] - c.crpix2, &scale_v);
        // The restriction's terms grow with the binomials of the expansion
        // about the line's middle: up to 2^order times the nested ones.
        const double growth = 1e-14 * std::ldexp(1.0, order);
        EXPECT_NEAR(u[i], ui, growth * (100.0 + scale_u)) << i;
        EXPECT_NEAR(v[i], vi, growth * (100.0 + scale_v)) << i;
      }
      // In place, as the two-plane row transform calls it.
      double xs[41], ys[41];
      std::memcpy(xs, x, sizeof x);
      std::memcpy(ys, y, sizeof y);
      ASSERT_TRUE(distort_ray(xs, ys, 41, &c, xs, ys));
      EXPECT_EQ(std::memcmp(xs, u, sizeof u), 0);
      EXPECT_EQ(std::memcmp(ys, v, sizeof v), 0);
    }
  }
}

TEST(SipEvaluators, RayEvaluationDeclinesWhatIsNotOneLine) {
  SeededRandom rng(88);
  const DistCoeff c = random_coeff(5, rng);
  double x[16], y[16], u[16], v[16];
  const auto reset = [&] {
    for (int i = 0; i < 16; ++i) {
      x[i] = 500.0 + 3.0 * i;
      y[i] = -10.0 + 0.5 * i;
      u[i] = v[i] = 7.0;
    }
  };
  struct Case {
    const char* name;
    int n;
    void (*spoil)(double* x, double* y);
  };
  const Case cases[] = {
      {"too few", 7, [](double*, double*) {}},
      {"off the line", 16, [](double*, double* y) { y[5] += 1e-9; }},
      {"not finite", 16, [](double* x, double*) { x[3] = std::nan(""); }},
      {"ends coincide", 16, [](double* x, double* y) { x[15] = x[0]; y[15] = y[0]; }},
  };
  for (const Case& k : cases) {
    reset();
    k.spoil(x, y);
    EXPECT_FALSE(distort_ray(x, y, k.n, &c, u, v)) << k.name;
    EXPECT_EQ(u[0], 7.0) << k.name;
  }
  reset();
  EXPECT_TRUE(distort_ray(x, y, 16, &c, u, v));
}

}  // namespace
