// The fixture's SIP evaluator and reverse fit.
#include "synth/sip_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include "synth/fits_frames.h"
#include "synth/seeded_random.h"

using namespace skyweave::synth;
using skyweave::WcsPtr;

TEST(SipFixture, EvaluatorMatchesTheDirectSum) {
  SipPolynomial poly;
  poly.order = 3;
  SeededRandom rng(5);
  for (int p = 0; p <= 3; ++p)
    for (int q = 0; p + q <= 3; ++q) poly.c[p][q] = rng.uniform(-1, 1);
  poly.c[3][3] = 100.0;  // above the order: ignored
  for (auto [du, dv] : {std::pair{0.0, 0.0}, {1.5, -2.0}, {-30.0, 12.5}}) {
    double direct = 0;
    for (int p = 0; p <= 3; ++p)
      for (int q = 0; p + q <= 3; ++q) direct += poly.c[p][q] * std::pow(du, p) * std::pow(dv, q);
    EXPECT_NEAR(sip_poly_eval(poly, du, dv), direct, 1e-12 * (1 + std::fabs(direct)));
  }
  SipModel sip;
  sip.crpix1 = 10;
  sip.crpix2 = 20;
  sip.a = poly;
  double x, y;
  sip_forward(sip, 10, 20, &x, &y);  // at the reference pixel only the constant term acts
  EXPECT_EQ(x, 10 + poly.c[0][0]);
  EXPECT_EQ(y, 20);
}

// Order-3 A/B with an order-4 reverse over a 256 x 200 frame: the fit is
// close but not exact, the recorded residual bounds the error everywhere on
// the frame, and a lower reverse order fits worse.
TEST(SipFixture, ReverseFitResidualIsSmallAndRecorded) {
  SipModel sip = seeded_sip(3, 3.0, 4, 256, 200, 128.5, 100.5, 11);
  EXPECT_GT(sip.inverse_residual_px, 0.0);
  EXPECT_LT(sip.inverse_residual_px, 1e-2);  // 3 px of distortion, below 1/100 px
  SeededRandom rng(3);
  for (int i = 0; i < 2000; ++i) {
    double u = rng.uniform(0.5, 256.5), v = rng.uniform(0.5, 200.5), x, y, u2, v2;
    sip_forward(sip, u, v, &x, &y);
    sip_reverse(sip, x, y, &u2, &v2);
    EXPECT_LE(std::hypot(u2 - u, v2 - v), 1.05 * sip.inverse_residual_px);
  }
  // The seeded distortion really reaches its amplitude at a corner.
  double x, y;
  double worst = 0;
  for (double u : {0.5, 256.5})
    for (double v : {0.5, 200.5}) {
      sip_forward(sip, u, v, &x, &y);
      worst = std::max({worst, std::fabs(x - u), std::fabs(y - v)});
    }
  EXPECT_NEAR(worst, 3.0, 1e-9);

  SipModel coarse = seeded_sip(3, 3.0, 3, 256, 200, 128.5, 100.5, 11);
  SipModel fine = seeded_sip(3, 3.0, 5, 256, 200, 128.5, 100.5, 11);
  EXPECT_GT(coarse.inverse_residual_px, sip.inverse_residual_px);
  EXPECT_LT(fine.inverse_residual_px, sip.inverse_residual_px);
}

TEST(SipFixture, ForwardSolveIsTheExactInverse) {
  SipModel sip = seeded_sip(3, 4.0, 2, 100, 100, 40.0, 60.0, 2);
  for (auto [u, v] : {std::pair{1.0, 1.0}, {50.0, 50.0}, {100.5, 0.5}, {33.3, 97.1}}) {
    double x, y, u2, v2;
    sip_forward(sip, u, v, &x, &y);
    ASSERT_TRUE(sip_forward_solve(sip, x, y, &u2, &v2));
    EXPECT_NEAR(u2, u, 1e-10);
    EXPECT_NEAR(v2, v, 1e-10);
  }
}

// Our evaluator follows the standard convention: libwcs applying the
// header's SIP itself gives the same sky (A/B) and pixels (AP/BP).
TEST(SipFixture, AgreesWithLibwcsOnTheHeaderItWrites) {
  FrameDescription f;
  f.nx = 120;
  f.ny = 90;
  f.crpix1 = 50.25;
  f.crpix2 = 47.0;
  f.crota2 = 15.0;
  set_frame_sip(f, 3, 2.0, 4, 21);
  WcsPtr with_sip = frame_wcs(f, true);
  WcsPtr linear = frame_wcs(f);
  for (auto [u, v] : {std::pair{1.0, 1.0}, {60.0, 45.0}, {120.0, 90.0}, {7.5, 81.25}}) {
    double ra1, dec1, ra2, dec2, x, y;
    pix2wcs(with_sip.get(), u, v, &ra1, &dec1);
    sip_forward(*f.sip, u, v, &x, &y);
    pix2wcs(linear.get(), x, y, &ra2, &dec2);
    EXPECT_NEAR(ra1, ra2, 1e-10);
    EXPECT_NEAR(dec1, dec2, 1e-10);

    double pu, pv, lx, ly, ru, rv;
    int off = 0;
    wcs2pix(with_sip.get(), ra2, dec2, &pu, &pv, &off);
    wcs2pix(linear.get(), ra2, dec2, &lx, &ly, &off);
    sip_reverse(*f.sip, lx, ly, &ru, &rv);
    EXPECT_NEAR(pu, ru, 1e-8);
    EXPECT_NEAR(pv, rv, 1e-8);
  }
}
