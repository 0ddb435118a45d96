// Route choice, result codes and bounds, set-up failures, the distortion
// setters and the card header of wcs_qorv_init.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "support/twoplane/tests/twoplane_helpers.h"
#include "support/twoplane/wcs_clone.h"
#include "synth/fits_readback.h"

namespace {

using namespace twoplane_test;

// Builds a 100 x 80 WCS through wcs_qorv_init and catches the cards it prints, handing them out
// through `cards` when asked. Googletest allows one stdout capture at a time, so a test has to
// call this before it starts a capture of its own.
WcsPtr qorv(const char* t1, const char* t2, double crval1 = 150.0, double crval2 = 2.0,
            double crpix1 = 50.5, double crpix2 = 40.5, const double* cd = nullptr,
            std::string* cards = nullptr) {
  ::testing::internal::CaptureStdout();
  WcsPtr w = wcs_qorv_init(100, 80, t1, t2, crpix1, crpix2, crval1, crval2, cd, -1.0 / 3600,
                           1.0 / 3600, 0.0, 2000, 2000.0);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  if (cards != nullptr) *cards = printed;
  return w;
}

// The order of the planes matters. RA---SED as plane 2 gives the direct route with either plane 1
// tried here, but as plane 1 in front of a TAN plane it gives the sky route; ANGLE/LAMBDA likewise
// goes direct only as plane 1.
TEST(TwoPlaneSetUp, RouteFollowsTheProjections) {
  struct Route {
    const char *t1a, *t1b, *t2a, *t2b;
    int direct;
  };
  const Route routes[] = {
      {"RA---TAN", "DEC--TAN", "RA---SIN", "DEC--SIN", 1},
      {"RA---SIN", "DEC--SIN", "RA---TAN", "DEC--TAN", 1},
      {"RA---TAN", "DEC--TAN", "RA---ZEA", "DEC--ZEA", 0},
      {"RA---TAN", "DEC--TAN", "RA---AIT", "DEC--AIT", 0},
      {"RA---SED", "DEC--SED", "RA---TAN", "DEC--TAN", 0},
      {"ANGLE", "LAMBDA", "RA---SED", "DEC--SED", 1},
      {"RA---TAN", "DEC--TAN", "RA---SED", "DEC--SED", 1},
      {"RA---TAN", "DEC--TAN", "ANGLE", "LAMBDA", 0},
  };
  for (const Route& r : routes) {
    SCOPED_TRACE(std::string(r.t1a) + " / " + r.t2a);
    WcsPtr w1 = qorv(r.t1a, r.t1b), w2 = qorv(r.t2a, r.t2b, 150.01, 2.01);
    ASSERT_TRUE(w1 && w2);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane(&rec, w1.get(), w2.get()), 0);
    EXPECT_EQ(rec.direct, r.direct);
    EXPECT_EQ(rec.initialised, 1);
    EXPECT_EQ(std::string(rec.proj1), std::string(w1->ptype).substr(0, 3));
    EXPECT_EQ(rec.nx[0], 100);
    EXPECT_EQ(rec.ny[1], 80);
    EXPECT_EQ(rec.hasdist1, 0);
    // Initialize_TwoPlane leaves the offset at zero even for the ANGLE/SED pair; the offset comes
    // from Initialize_TwoPlane_SED, as the spectral test below shows.
    EXPECT_EQ(rec.sed_offset, 0.0);
    Release_TwoPlane(&rec);
  }
}

TEST(TwoPlaneSetUp, BoundsAreInclusiveOnBothRoutes) {
  for (FrameProjection p : {FrameProjection::kTan, FrameProjection::kZea}) {
    const bool direct = p == FrameProjection::kTan;
    SCOPED_TRACE(direct ? "direct" : "sky");
    const FrameDescription f = frame(150.0, 2.0, 0.0, p, 200, 150, 2.0);
    WcsPtr w1 = skyweave::synth::frame_wcs(f), w2 = skyweave::synth::frame_wcs(f);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane(&rec, w1.get(), w2.get()), 0);
    ASSERT_EQ(rec.direct, direct ? 1 : 0);
    // Identical planes map every position to itself: exactly on the direct
    // route, within libwcs' rounding on the sky route.
    const double in = direct ? 0.0 : 1e-7, out = 1e-4;
    struct Probe {
      double x, y;
      int want;
    };
    // For 200 x 150 pixels the edges are 0.5, 200.5 and 150.5. The direct route is probed on the
    // edge itself, the sky route 1e-7 inside it, and both 1e-4 outside, where the result must turn
    // to 1.
    const Probe probes[] = {
        {0.5 + in, 75.0, 0},    {200.5 - in, 75.0, 0},   {100.0, 0.5 + in, 0},
        {100.0, 150.5 - in, 0}, {0.5 - out, 75.0, 1},    {200.5 + out, 75.0, 1},
        {100.0, 0.5 - out, 1},  {100.0, 150.5 + out, 1},
    };
    for (const Probe& pr : probes) {
      double X, Y;
      EXPECT_EQ(plane1_to_plane2_transform(pr.x, pr.y, &X, &Y, &rec), pr.want)
          << pr.x << " " << pr.y << " -> " << X << " " << Y;
      EXPECT_EQ(plane2_to_plane1_transform(pr.x, pr.y, &X, &Y, &rec), pr.want);
      // X and Y hold the output of the second call by now, so the exact identity is checked for
      // plane 2 to plane 1.
      if (direct && pr.want == 0) {
        EXPECT_EQ(X, pr.x);
        EXPECT_EQ(Y, pr.y);
      }
    }
    Release_TwoPlane(&rec);
  }
}

// A direct record built by hand: SIN plane 1 of 1 degree per pixel scaled so
// that position (1, 0) lies exactly on the projection's limit.
TwoPlaneRecord limit_record() {
  // Everything not set below stays zero, including the WCS pointers. The record is used on the
  // direct route only and owns nothing, so the tests don't release it.
  TwoPlaneRecord r{};
  std::snprintf(r.proj1, sizeof r.proj1, "SIN");
  std::snprintf(r.proj2, sizeof r.proj2, "TAN");
  r.direct = 1;
  r.initialised = 1;
  // The CD matrix is in degrees, so 1 / kDeg, about 57.3, makes one pixel step equal to 1 radian
  // in the plane. Position (1, 0) then has r = 1, the edge of the SIN projection. The inverse
  // matrices are plain identities, not the inverses of these.
  const double c = 1.0 / kDeg;
  const double cd[4] = {c, 0, 0, c}, id[4] = {1, 0, 0, 1};
  std::copy(cd, cd + 4, r.cd1);
  std::copy(cd, cd + 4, r.cd2);
  std::copy(id, id + 4, r.cdinv1);
  std::copy(id, id + 4, r.cdinv2);
  r.cos_sep = 1.0;
  r.nx[0] = r.nx[1] = r.ny[0] = r.ny[1] = 10;
  return r;
}

TEST(TwoPlaneResults, NotSetUpLimitsAndNonFiniteInput) {
  const TwoPlaneRecord blank{};
  // Starting at 7 shows that the call on a record that was never set up writes zeros and doesn't
  // merely leave the outputs alone.
  double X = 7, Y = 7;
  EXPECT_EQ(plane1_to_plane2_transform(1, 1, &X, &Y, &blank), -1);
  EXPECT_EQ(X, 0.0);
  EXPECT_EQ(Y, 0.0);
  EXPECT_EQ(plane2_to_plane1_transform(1, 1, &X, &Y, &blank), -1);

  TwoPlaneRecord r = limit_record();
  ASSERT_EQ(1.0 / kDeg * kDeg, 1.0);  // (1, 0) is at r^2 == 1 exactly
  EXPECT_EQ(plane1_to_plane2_transform(1.0, 0.0, &X, &Y, &r), 2);
  // Here r^2 is 1.0001, just past the limit, while the call before sat on it. Both must give 2, so
  // the limit itself counts as unmappable; (0.5, 0.5) with r^2 = 0.5 is within it.
  EXPECT_EQ(plane1_to_plane2_transform(1.0, 0.01, &X, &Y, &r), 2);
  EXPECT_EQ(plane1_to_plane2_transform(0.5, 0.5, &X, &Y, &r), 1);  // mapped, off image
  // 90 degrees or more from the other tangent point: t <= 0, both directions.
  r.cos_sep = 0.0;
  // Cosine 0 and sine 1 put the tangent points 90 degrees apart. Plane 1 becomes TAN, which has no
  // radius limit of its own, so a result of 2 now has to come from the separation.
  r.sin_sep = 1.0;
  std::snprintf(r.proj1, sizeof r.proj1, "TAN");
  EXPECT_EQ(plane1_to_plane2_transform(5.0, 0.0, &X, &Y, &r), 2);
  EXPECT_EQ(plane2_to_plane1_transform(-5.0, 0.0, &X, &Y, &r), 2);

  // Comparisons such as < and > are false for NaN, so a range test written as "outside if below or
  // above" would let it through as inside. The loop covers the direct route (TAN) and the sky
  // route (ZEA), with the NaN in x one way and in y the other.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const FrameDescription f = frame(150.0, 2.0);
  for (FrameProjection p : {FrameProjection::kTan, FrameProjection::kZea}) {
    const FrameDescription g = frame(150.01, 2.0, 0.0, p);
    WcsPtr w1 = skyweave::synth::frame_wcs(f), w2 = skyweave::synth::frame_wcs(g);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane(&rec, w1.get(), w2.get()), 0);
    EXPECT_EQ(plane1_to_plane2_transform(nan, 50.0, &X, &Y, &rec), 2);
    EXPECT_EQ(plane2_to_plane1_transform(50.0, nan, &X, &Y, &rec), 2);
    Release_TwoPlane(&rec);
  }
}

TEST(TwoPlaneResults, SkyRoutePositionWithoutSkyCoordinatesIsUnmappable) {
  // A SIN plane 1 of 1 degree per pixel: 100 px from its centre is beyond
  // the hemisphere, where libwcs has no sky position.
  const double cd[4] = {-1.0, 0.0, 0.0, 1.0};
  // The reference pixel is (50.5, 40.5), so x = 150.5 is 100 degrees out in the plane, or 1.745
  // radians, where SIN ends at 1, about 57.3 pixels. The reference pixel itself must still map.
  WcsPtr w1 = qorv("RA---SIN", "DEC--SIN", 150.0, 2.0, 50.5, 40.5, cd);
  WcsPtr w2 = qorv("RA---ZEA", "DEC--ZEA");
  TwoPlaneRecord rec{};
  ASSERT_EQ(Initialize_TwoPlane(&rec, w1.get(), w2.get()), 0);
  double X, Y;
  EXPECT_EQ(plane1_to_plane2_transform(150.5, 40.5, &X, &Y, &rec), 2);
  EXPECT_NE(plane1_to_plane2_transform(50.5, 40.5, &X, &Y, &rec), 2);
  Release_TwoPlane(&rec);
}

TEST(TwoPlaneSetUp, FailuresLeaveAClearedRecord) {
  // The determinant is 1e-3 * 1e-3 - 2e-3 * 0.5e-3 = 0, so the matrix has no inverse.
  const double singular[4] = {1e-3, 2e-3, 0.5e-3, 1e-3};
  std::string cards;
  WcsPtr bad = qorv("RA---TAN", "DEC--TAN", 150.0, 2.0, 50.5, 40.5, singular);
  WcsPtr good = qorv("RA---TAN", "DEC--TAN", 150.2, 2.1);
  TwoPlaneRecord rec{};
  // Set by hand so that the zero expected below proves that the failed set-up cleared it.
  rec.initialised = 1;
  ASSERT_TRUE(bad);  // libwcs keeps a singular matrix, with an infinite inverse
  {
    ::testing::internal::CaptureStdout();
    // The same bad WCS is passed in each place in turn, since the message must name the frame by
    // its argument position.
    EXPECT_EQ(Initialize_TwoPlane(&rec, bad.get(), good.get()), 1);
    EXPECT_EQ(Initialize_TwoPlane(&rec, good.get(), bad.get()), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(),
              "ERROR: QORV: something is wrong with the cd-matrix for the first frame\n"
              "ERROR: QORV: something is wrong with the cd-matrix for the second frame\n");
    EXPECT_EQ(rec.initialised, 0);
  }
  ::testing::internal::CaptureStdout();
  // Two other ways to have no first WCS: a header that libwcs can't use and a null record. Both
  // must fail with a printed message and not crash.
  EXPECT_EQ(Initialize_TwoPlane_FirstDistort(&rec, "garbage", good.get()), 1);
  EXPECT_EQ(Initialize_TwoPlane(&rec, nullptr, good.get()), 1);
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("first frame"), std::string::npos) << printed;
  EXPECT_EQ(rec.initialised, 0);
}

TEST(TwoPlaneSetUp, DenseDistortionTables) {
  TwoPlaneRecord rec{};
  const double a[9] = {0, 1e-3, 2e-6, 3e-3, 4e-6, 5e-9, 6e-6, 7e-9, 8e-12};
  const double b[4] = {9, 9, 9, 9};
  // Each order comes with a dense table of (order + 1)^2 values stored row by row, so order 2
  // reads nine values and A[i][j] is a[3 * i + j]: a[1] goes to A[0][1], a[3] to A[1][0] and a[8]
  // to A[2][2]. For AP of order 1, AP[1][1] is b[3]. Orders 0 and -1 are kept as orders, but order
  // 0 doesn't copy its table, so B[0][0] stays 0 although b[0] is 9.
  ASSERT_EQ(SetDistortionPlaneFirst(&rec, 2, a, 0, b, 1, b, -1, b, 12.5, 13.5), 0);
  EXPECT_EQ(rec.hasdist1, 1);
  EXPECT_EQ(rec.dist1.A_ORDER, 2);
  EXPECT_EQ(rec.dist1.A[0][1], 1e-3);
  EXPECT_EQ(rec.dist1.A[1][0], 3e-3);
  EXPECT_EQ(rec.dist1.A[2][2], 8e-12);  // copied, ignored by the evaluators
  EXPECT_EQ(rec.dist1.B[0][0], 0.0);    // order 0 takes no coefficient
  EXPECT_EQ(rec.dist1.AP[1][1], 9.0);
  EXPECT_EQ(rec.dist1.BP_ORDER, -1);
  EXPECT_EQ(rec.dist1.crpix2, 13.5);
  ::testing::internal::CaptureStdout();
  const DistCoeff before = rec.dist2;
  // Order 10 is refused and plane 2 stays as it was, without the distortion flag. A table of that
  // order would hold 121 values while `a` has nine, so the refusal has to come before the table is
  // read.
  EXPECT_EQ(SetDistortionPlaneSecond(&rec, 10, a, 0, b, 0, b, 0, b, 1, 1), 1);
  EXPECT_FALSE(::testing::internal::GetCapturedStdout().empty());
  EXPECT_EQ(rec.hasdist2, 0);
  EXPECT_EQ(rec.dist2.A_ORDER, before.A_ORDER);
  DistCoeff c{};
  c.A_ORDER = 3;
  // Takes a filled DistCoeff in place of the tables and turns the distortion of plane 2 on.
  SetDistortionPlaneSecondSimple(&rec, &c);
  EXPECT_EQ(rec.hasdist2, 1);
  EXPECT_EQ(rec.dist2.A_ORDER, 3);
}

// A set-up from WCS made beforehand (TwoPlane_HeaderWcs) is the set-up from
// the two headers; a header without WCS stops it with the header set-up's
// message and a cleared record.
TEST(TwoPlaneSetUp, SetUpFromWcsMadeBeforehandIsTheHeaderSetUp) {
  FrameDescription f = frame(150.0, 2.0, 12.0);
  skyweave::synth::set_frame_sip(f, 3, 1.5, 4, 3);
  const FrameDescription g = frame(150.01, 2.01, -5.0, FrameProjection::kTan, 300, 300, 1.0);
  const std::string h1 = skyweave::synth::frame_header_string(f);
  const std::string h2 = skyweave::synth::frame_header_string(g);
  const WcsPtr w1 = TwoPlane_HeaderWcs(h1.c_str());
  const WcsPtr w2 = TwoPlane_HeaderWcs(h2.c_str());
  ASSERT_NE(w1, nullptr);
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(w1->distcode, 0);
  TwoPlaneRecord headers{}, made{};
  ASSERT_EQ(Initialize_TwoPlane_BothDistort(&headers, h1.c_str(), h2.c_str()), 0);
  // The headers are passed along with the finished WCS because the SIP terms don't come from the
  // WCS, whose own distortion is switched off; plane 1 still ends up with hasdist1 set.
  ASSERT_EQ(Initialize_TwoPlane_HeaderWcs(&made, h1.c_str(), w1.get(), h2.c_str(), w2.get()), 0);
  EXPECT_EQ(made.hasdist1, 1);
  EXPECT_EQ(made.hasdist2, headers.hasdist2);
  for (const auto& at : {std::pair{1.0, 1.0}, std::pair{100.5, 75.0}, std::pair{200.0, 150.0}}) {
    double x = 0.0, y = 0.0, ref_x = 0.0, ref_y = 0.0;
    EXPECT_EQ(plane1_to_plane2_transform(at.first, at.second, &x, &y, &made),
              plane1_to_plane2_transform(at.first, at.second, &ref_x, &ref_y, &headers));
    // Compared exactly, with no tolerance: the two set-ups must lead to the same arithmetic in
    // both directions.
    EXPECT_EQ(x, ref_x);
    EXPECT_EQ(y, ref_y);
    EXPECT_EQ(plane2_to_plane1_transform(at.first, at.second, &x, &y, &made),
              plane2_to_plane1_transform(at.first, at.second, &ref_x, &ref_y, &headers));
    EXPECT_EQ(x, ref_x);
    EXPECT_EQ(y, ref_y);
  }
  ::testing::internal::CaptureStdout();
  // `made` is in use at this point, so this also covers a failed second set-up, which must clear
  // the working record and not leave the old one in force.
  EXPECT_EQ(Initialize_TwoPlane_HeaderWcs(&made, h1.c_str(), w1.get(), h2.c_str(), nullptr), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "ERROR: QORV: cannot make the world coordinates of the second frame\n");
  EXPECT_EQ(made.initialised, 0);
  EXPECT_EQ(TwoPlane_HeaderWcs("END"), nullptr);
  Release_TwoPlane(&headers);
  // The failed set-up has already cleared this record; releasing it once more must do no harm.
  Release_TwoPlane(&made);
}

TEST(TwoPlaneSetUp, SpectralPairAppliesTheOffsetBothWays) {
  using skyweave::synth::fits_card;
  std::string h = fits_card("NAXIS", 2L) + fits_card("NAXIS1", 50L) + fits_card("NAXIS2", 40L) +
                  fits_card("CTYPE1", std::string("ANGLE")) +
                  fits_card("CTYPE2", std::string("LAMBDA")) + fits_card("CRVAL1", 1.0) +
                  fits_card("CRVAL2", 5.0) + fits_card("CRPIX1", 25.0) + fits_card("CRPIX2", 20.0) +
                  fits_card("CDELT1", 0.01) + fits_card("CDELT2", 0.02);
  // END and 77 blanks make a full 80-character card.
  h += std::string("END") + std::string(77, ' ');
  // Plane 2 has 1.25 as its first reference value against 1.0 in the header, and the difference is
  // the offset of 0.25 expected below.
  WcsPtr w2 = qorv("RA---SED", "DEC--SED", 1.25, 5.0, 30.0, 20.0);
  TwoPlaneRecord rec{};
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(Initialize_TwoPlane_SED(&rec, h.c_str(), w2.get()), 0);
  // 'ANGLE   ' qualifies; without SIP keywords every order reads as 0.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Error reading keyword [A_ORDER]\nError reading keyword [B_ORDER]\n"
            "Error reading keyword [AP_ORDER]\nError reading keyword [BP_ORDER]\n");
  EXPECT_EQ(rec.direct, 1);
  EXPECT_STREQ(rec.proj1, "E");
  EXPECT_DOUBLE_EQ(rec.sed_offset, 0.25);
  // Plane 1 counts as distorted even though its orders all read as 0; the flag says that the terms
  // were read, not that they change a position.
  EXPECT_EQ(rec.hasdist1, 1);
  EXPECT_EQ(rec.dist1.A_ORDER, 0);
  double X, Y, bx, by;
  // (25, 20) is the reference pixel of plane 1, so its own plane coordinates are zero and only the
  // offset is left. At 1 arcsec per pixel 0.25 degrees is 900 pixels, which puts X far off the
  // image; the result code is therefore not looked at.
  plane1_to_plane2_transform(25.0, 20.0, &X, &Y, &rec);
  // 0.25 degrees along the first axis, then plane 2's inverse matrix.
  EXPECT_NEAR(X, 30.0 + w2->dc[0] * 0.25, 1e-9);
  EXPECT_NEAR(Y, 20.0 + w2->dc[2] * 0.25, 1e-9);
  // The way back has to take the offset out again; left in, it would miss the start by 0.25 / 0.01
  // = 25 pixels in x.
  plane2_to_plane1_transform(X, Y, &bx, &by, &rec);
  EXPECT_NEAR(bx, 25.0, 1e-9);
  EXPECT_NEAR(by, 20.0, 1e-9);
}

TEST(WcsQorvInit, CardsAreFixedSlotsThatWcsinitReads) {
  std::string printed;
  WcsPtr w = qorv("RA---TAN", "DEC--TAN", 150.0, 2.0, 12345.5, -1234.5, nullptr, &printed);
  ASSERT_TRUE(w);
  EXPECT_DOUBLE_EQ(w->xrefpix, 12345.5);
  EXPECT_DOUBLE_EQ(w->yrefpix, -1234.5);
  EXPECT_EQ(w->distcode, 0);
  // Each slot is 79 characters and a newline, so card k starts at 80 * k whatever the length of
  // its value. The CRPIX1 value with its 15 decimals is 21 characters wide, which fills 31
  // characters of its card.
  ASSERT_EQ(printed.size(), 14u * 80u);
  for (std::size_t k = 0; k < 14; ++k) EXPECT_EQ(printed[k * 80 + 79], '\n') << k;
  EXPECT_EQ(printed.substr(5 * 80, 31), "CRPIX1  = 12345.500000000000000");
  EXPECT_EQ(printed.substr(10 * 80, 79), "CTYPE1  = 'RA---TAN'" + std::string(59, ' '));
  const double cd[4] = {-1e-3, 0, 0, 1e-3};
  WcsPtr wc = qorv("RA---TAN", "DEC--TAN", 150.0, 2.0, 10.0, 10.0, cd, &printed);
  ASSERT_TRUE(wc);
  // Passing a CD matrix gives one card more than the 14 printed without it.
  EXPECT_EQ(printed.size(), 15u * 80u);
  EXPECT_EQ(printed.substr(0, 80), "NAXIS   =                    2" + std::string(49, ' ') + "\n");
  EXPECT_DOUBLE_EQ(wc->cd[0], -1e-3);
  // A type too long for its card is refused.
  EXPECT_FALSE(qorv(std::string(70, 'X').c_str(), "DEC--TAN"));
}

}  // namespace

namespace {

// libwcs sizes its matrices by the number of image axes longer than one
// pixel: a single row or column has a 1-element CD matrix behind a 2-axis
// transform, a 1 x 1 image an empty one. The clone reads only what libwcs
// allocated (sanitizer build) and still maps pixels as a 3 x 3 frame of the
// same world coordinates does, alone and through a two-plane set-up.
TEST(WcsClone, ImagesWithAxesOfOnePixelMapAsLargerFramesDo) {
  const long sizes[][2] = {{1, 1}, {2, 1}, {1, 2}};
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    FrameDescription f = frame(150.0, 2.0, 25.0, FrameProjection::kTan, size[0], size[1]);
    // Both frames get pixel 1 as their reference, so they share one set of world coordinates and
    // differ only in nx and ny.
    f.crpix1 = f.crpix2 = 1.0;
    FrameDescription reference = f;
    reference.nx = reference.ny = 3;
    const WcsPtr w = skyweave::synth::frame_wcs(f);
    const WcsPtr r = skyweave::synth::frame_wcs(reference);
    ASSERT_NE(w, nullptr);
    ASSERT_NE(r, nullptr);
    WorldCoor* clone = wcs_clone(w.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone->lin.piximg, w->lin.piximg);
    // The clone has all four matrix elements even where its source was allocated fewer. They are
    // compared with the 3 x 3 frame because reading four from `w` would run past its arrays.
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(clone->lin.piximg[i], r->lin.piximg[i]);
      EXPECT_EQ(clone->lin.imgpix[i], r->lin.imgpix[i]);
    }
    double lon = 0.0, lat = 0.0, ref_lon = 0.0, ref_lat = 0.0, x = 0.0, y = 0.0;
    int off = 0;
    // Pixel (3, 2) lies outside each of the small images, but the transform doesn't depend on the
    // image size and must agree with the larger frame exactly.
    pix2wcs(clone, 3.0, 2.0, &lon, &lat);
    pix2wcs(r.get(), 3.0, 2.0, &ref_lon, &ref_lat);
    EXPECT_EQ(lon, ref_lon);
    EXPECT_EQ(lat, ref_lat);
    wcs2pix(clone, lon, lat, &x, &y, &off);
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_NEAR(y, 2.0, 1e-9);
    // The clone is a raw pointer outside any WcsPtr, so it has to be freed by hand.
    wcs_clone_free(clone);

    // The map is centred where (150, 2) falls in galactic coordinates, so the reference pixel (1,
    // 1) lands inside its 50 x 50 pixels and both transforms must give 0.
    const WcsPtr map = galactic_plane(236.9546, 41.9051, 50, 50, 2.0 / 3600.0);
    TwoPlaneRecord small{}, large{};
    ASSERT_EQ(Initialize_TwoPlane(&small, w.get(), map.get()), 0);
    ASSERT_EQ(Initialize_TwoPlane(&large, r.get(), map.get()), 0);
    double X = 0.0, Y = 0.0, ref_X = 0.0, ref_Y = 0.0;
    EXPECT_EQ(plane1_to_plane2_transform(1.0, 1.0, &X, &Y, &small), 0);
    EXPECT_EQ(plane1_to_plane2_transform(1.0, 1.0, &ref_X, &ref_Y, &large), 0);
    EXPECT_EQ(X, ref_X);
    EXPECT_EQ(Y, ref_Y);
    Release_TwoPlane(&small);
    Release_TwoPlane(&large);
  }
}

}  // namespace
