// Round trips, SIP applied exactly once on both routes, and the lifetime of
// the sky route's WCS copies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/twoplane/tests/twoplane_helpers.h"

namespace {

using namespace twoplane_test;
using skyweave::synth::SipPolynomial;

// Plane 1 with an exact linear SIP pair (the fitted linear reverse of a
// linear forward is its exact inverse).
void set_linear_sip(FrameDescription& f) {
  SipPolynomial a, b;
  a.order = b.order = 1;
  a.c[1][0] = 2e-3;
  a.c[0][1] = -1e-3;
  b.c[1][0] = 1.5e-3;
  b.c[0][1] = 2.5e-3;
  skyweave::synth::set_frame_sip(f, a, b, 1);
}

struct RoundTripCase {
  const char* name;
  FrameProjection p1, p2;
  int sip;  // 0 none, 1 exact linear pair, 3 general order 3 with fitted order 5 reverse
};

double round_trip_error(const TwoPlaneRecord& rec, const FrameDescription& f) {
  double worst = 0.0;
  for (int i = 0; i <= 6; ++i) {
    for (int j = 0; j <= 6; ++j) {
      const double x = 0.5 + f.nx * i / 6.0, y = 0.5 + f.ny * j / 6.0;
      double X, Y, bx, by;
      EXPECT_LE(plane1_to_plane2_transform(x, y, &X, &Y, &rec), 1);
      EXPECT_LE(plane2_to_plane1_transform(X, Y, &bx, &by, &rec), 1);
      worst = std::max({worst, std::fabs(bx - x), std::fabs(by - y)});
    }
  }
  return worst;
}

TEST(TwoPlanePaths, RoundTripsReturnTheStart) {
  const RoundTripCase cases[] = {
      {"TAN/TAN", FrameProjection::kTan, FrameProjection::kTan, 0},
      {"TAN/SIN", FrameProjection::kTan, FrameProjection::kSin, 0},
      {"SIN/TAN", FrameProjection::kSin, FrameProjection::kTan, 0},
      {"TAN/ZEA sky", FrameProjection::kTan, FrameProjection::kZea, 0},
      {"TAN/TAN linear SIP", FrameProjection::kTan, FrameProjection::kTan, 1},
      {"SIN/TAN linear SIP", FrameProjection::kSin, FrameProjection::kTan, 1},
      {"TAN/ZEA sky linear SIP", FrameProjection::kTan, FrameProjection::kZea, 1},
      {"TAN/TAN general SIP", FrameProjection::kTan, FrameProjection::kTan, 3},
      {"TAN/ZEA sky general SIP", FrameProjection::kTan, FrameProjection::kZea, 3},
  };
  for (const RoundTripCase& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDescription f = frame(150.2, 2.3, 37.0, c.p1);
    double tol = 1e-9;
    if (c.sip == 1) set_linear_sip(f);
    if (c.sip == 3) {
      skyweave::synth::set_frame_sip(f, 3, 2.0, 5, 11);
      tol = f.sip->inverse_residual_px + 1e-9;
    }
    const FrameDescription g = frame(150.0, 2.0, -10.0, c.p2, 1000, 800, 3.0);
    const std::string h1 = skyweave::synth::frame_header_string(f);
    WcsPtr w2 = skyweave::synth::frame_wcs(g);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
    EXPECT_EQ(rec.hasdist1, c.sip ? 1 : 0);
    EXPECT_LE(round_trip_error(rec, f), tol);
    Release_TwoPlane(&rec);
  }
}

TEST(TwoPlanePaths, SipIsAppliedExactlyOnceOnBothRoutes) {
  for (FrameProjection gp : {FrameProjection::kTan, FrameProjection::kZea}) {
    SCOPED_TRACE(gp == FrameProjection::kTan ? "direct" : "sky");
    FrameDescription f = frame(150.1, 2.1, 20.0);
    skyweave::synth::set_frame_sip(f, 3, 3.0, 4, 5);
    const FrameDescription g = frame(150.0, 2.0, 0.0, gp, 1000, 800, 3.0);
    const std::string h1 = skyweave::synth::frame_header_string(f);
    WcsPtr w1 = skyweave::synth::frame_wcs(f);  // libwcs distortion off
    WcsPtr w2 = skyweave::synth::frame_wcs(g);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
    ASSERT_EQ(rec.hasdist1, 1);
    for (double x : {0.5, 60.0, 200.5}) {
      for (double y : {0.5, 90.0, 150.5}) {
        double u, v, X, Y, Xw, Yw;
        skyweave::synth::sip_forward(*f.sip, x, y, &u, &v);
        ASSERT_TRUE(libwcs_map(w1.get(), w2.get(), u, v, &Xw, &Yw));
        plane1_to_plane2_transform(x, y, &X, &Y, &rec);
        EXPECT_NEAR(X, Xw, 1e-6);
        EXPECT_NEAR(Y, Yw, 1e-6);
      }
    }
    Release_TwoPlane(&rec);
  }
}

// Beyond the projection limit the direct route reports result 2 with the
// position it had reached: plane 1's undistorted position.
TEST(TwoPlanePaths, UnmappablePositionKeepsWhatTheRouteReached) {
  FrameDescription f = frame(150.2, 2.3, 0.0);
  set_linear_sip(f);
  const FrameDescription g = frame(150.0, 2.0, 0.0, FrameProjection::kTan, 1000, 800, 3.0);
  const std::string h1 = skyweave::synth::frame_header_string(f);
  WcsPtr w2 = skyweave::synth::frame_wcs(g);
  TwoPlaneRecord rec{};
  ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
  int unmappable = 0;
  for (double x : {-1e9, 1e9}) {
    for (double y : {-1e9, 75.0, 1e9}) {
      double X = 0.0, Y = 0.0;
      if (plane1_to_plane2_transform(x, y, &X, &Y, &rec) != kTwoPlaneUnmappable) continue;
      ++unmappable;
      double ux = 0.0, uy = 0.0;
      undistort(x, y, &rec.dist1, &ux, &uy);
      EXPECT_EQ(X, ux);
      EXPECT_EQ(Y, uy);
    }
  }
  EXPECT_GT(unmappable, 0);
  Release_TwoPlane(&rec);
}

TEST(TwoPlanePaths, SkyRouteOutlivesTheCallersWcs) {
  const FrameDescription f = frame(150.1, 2.1, 20.0);
  const FrameDescription g = frame(150.0, 2.0, 0.0, FrameProjection::kZea, 1000, 800, 3.0);
  WcsPtr w1 = skyweave::synth::frame_wcs(f);
  WcsPtr w2 = skyweave::synth::frame_wcs(g);
  TwoPlaneRecord rec{};
  ASSERT_EQ(Initialize_TwoPlane(&rec, w1.get(), w2.get()), 0);
  ASSERT_EQ(rec.direct, 0);
  double before[2], after[2], copy[2];
  plane1_to_plane2_transform(33.0, 44.0, &before[0], &before[1], &rec);
  w1.reset();  // the caller's records are freed
  w2.reset();
  plane1_to_plane2_transform(33.0, 44.0, &after[0], &after[1], &rec);
  EXPECT_EQ(before[0], after[0]);
  EXPECT_EQ(before[1], after[1]);
  // A copy uses the owner's clones; releasing the copy leaves them alone.
  TwoPlaneRecord c = rec;
  Release_TwoPlane(&c);
  EXPECT_EQ(c.initialised, 0);
  plane1_to_plane2_transform(33.0, 44.0, &copy[0], &copy[1], &rec);
  EXPECT_EQ(copy[0], before[0]);
  // A new set-up of the owner releases its clones first (checked by the
  // leak checkers), then a release clears it.
  WcsPtr w3 = skyweave::synth::frame_wcs(g);
  ASSERT_EQ(Initialize_TwoPlane(&rec, w3.get(), w3.get()), 0);
  Release_TwoPlane(&rec);
  EXPECT_EQ(rec.initialised, 0);
  EXPECT_EQ(rec.wcs1, nullptr);
}

}  // namespace

namespace {

// A row of plane 2 at once: where the route allows the line restriction of
// plane 1's reverse SIP (TAN/TAN, direct, only plane 1 distorted) the
// positions agree with the single transform to 1e-12 px and the results
// exactly, rows running partly off plane 1 and off both planes included;
// on every other route the row is the single transforms bit for bit.
TEST(TwoPlanePaths, RowTransformMatchesTheSingleTransform) {
  struct Case {
    const char* name;
    FrameProjection p1, p2;
    bool sip;
    double crota1;
  };
  const Case cases[] = {
      {"TAN/TAN SIP (line)", FrameProjection::kTan, FrameProjection::kTan, true, 37.0},
      {"TAN/TAN SIP turned 90 (line)", FrameProjection::kTan, FrameProjection::kTan, true, 90.0},
      {"TAN/TAN no SIP", FrameProjection::kTan, FrameProjection::kTan, false, 12.0},
      {"SIN/TAN SIP", FrameProjection::kSin, FrameProjection::kTan, true, 5.0},
      {"TAN/ZEA sky SIP", FrameProjection::kTan, FrameProjection::kZea, true, 5.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FrameDescription f = frame(150.05, 2.05, c.crota1, c.p1);
    if (c.sip) skyweave::synth::set_frame_sip(f, 3, 2.0, 7, 21);
    const FrameDescription g = frame(150.0, 2.0, 0.0, c.p2, 400, 300, 1.5);
    const std::string h1 = skyweave::synth::frame_header_string(f);
    WcsPtr w2 = skyweave::synth::frame_wcs(g);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
    const bool line = c.sip && c.p1 == FrameProjection::kTan && c.p2 == FrameProjection::kTan;
    std::vector<double> x(301);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = -40.5 + 1.5 * static_cast<double>(i);
    int rounded_apart = 0;  // the line evaluation's own rounding shows it ran
    for (double y : {-30.5, 20.5, 150.5, 299.5}) {
      std::vector<double> x1(x.size()), y1(x.size());
      std::vector<int> result(x.size());
      plane2_to_plane1_row(x.data(), static_cast<int>(x.size()), y, x1.data(), y1.data(),
                           result.data(), &rec);
      for (std::size_t i = 0; i < x.size(); ++i) {
        double xs, ys;
        const int rs = plane2_to_plane1_transform(x[i], y, &xs, &ys, &rec);
        ASSERT_EQ(result[i], rs) << i;
        if (line) {
          rounded_apart += x1[i] != xs || y1[i] != ys;
          EXPECT_NEAR(x1[i], xs, 1e-12) << i;
          EXPECT_NEAR(y1[i], ys, 1e-12) << i;
        } else {
          EXPECT_EQ(x1[i], xs) << i;
          EXPECT_EQ(y1[i], ys) << i;
        }
      }
    }
    if (line) {
      EXPECT_GT(rounded_apart, 0);
    }
    Release_TwoPlane(&rec);
  }
}

}  // namespace
