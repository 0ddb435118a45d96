// The two-plane transforms against libwcs: the direct route equals
// pix2wcs -> wcscon -> wcs2pix for tangent-point separations up to 10
// degrees, rotated and coordinate-flipped frames and a change of system; the
// stored plane rotations combine into the rotation libwcs shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/twoplane/tests/twoplane_helpers.h"

namespace {

using namespace twoplane_test;

// One pair of planes to compare. With `galactic` set, plane2_wcs ignores `grf` and builds the
// galactic plane instead, and tol() widens to match.
struct PairCase {
  std::string name;
  FrameDescription frame;     // plane 1 (header string)
  FrameDescription grf;       // plane 2, unless `galactic`
  bool galactic = false;
  // libwcs converts J2000 to galactic with a matrix orthonormal to about
  // 1e-10, which moves its positions by up to ~3e-6 px against the exact
  // rotation of the direct route at 3"/px.
  double tol() const { return galactic ? 5e-6 : 1e-6; }
};

// Builds 2 * 4 * 2 = 16 cases from projection, separation and rotation, then adds three single
// ones: a flipped frame, the same frame on plane 2's tangent point, and the change of system.
std::vector<PairCase> direct_cases() {
  std::vector<PairCase> cases;
  for (FrameProjection gp : {FrameProjection::kTan, FrameProjection::kSin}) {
    const char* gname = gp == FrameProjection::kTan ? "TAN" : "SIN";
    for (double sep : {0.0, 0.01, 1.0, 10.0}) {
      for (double rot : {0.0, 37.0}) {
        PairCase c;
        c.name = std::string("TAN/") + gname + " sep " + std::to_string(sep) + " rot " +
                 std::to_string(rot);
        // The offsets 0.6 and 0.8 are the sides of a right triangle with hypotenuse 1, so the
        // tangent points lie close to `sep` degrees apart. For sep 10 the frame sits at (156, 10)
        // against (150, 2); the convergence of the meridians makes the true distance slightly
        // smaller.
        c.frame = frame(150.0 + sep * 0.6, 2.0 + sep * 0.8, rot);
        c.grf = frame(150.0, 2.0, 0.0, gp, 1000, 800, 3.0);
        cases.push_back(c);
      }
    }
  }
  PairCase flip;
  flip.name = "coorflip frame, separated";
  flip.frame = frame(150.3, 2.2, 25.0);
  flip.frame.coorflip = true;
  flip.grf = frame(150.0, 2.0, 0.0, FrameProjection::kTan, 1000, 800, 3.0);
  cases.push_back(flip);
  // Copied from `flip`, so rotation, flip and plane 2 stay the same and only the separation of the
  // tangent points goes away.
  PairCase flip0 = flip;
  flip0.name = "coorflip frame, same tangent point";
  flip0.frame.ra = 150.0;
  flip0.frame.dec = 2.0;
  cases.push_back(flip0);
  PairCase gal;
  gal.name = "J2000 frame on a GALACTIC plane";
  // This J2000 position lies within a degree of galactic (0.2, 0.3), where plane2_wcs puts the
  // tangent point of the galactic plane.
  gal.frame = frame(266.9, -28.6, 37.0);
  gal.galactic = true;
  cases.push_back(gal);
  return cases;
}

WcsPtr plane2_wcs(const PairCase& c) {
  if (c.galactic) return galactic_plane(0.2, 0.3, 1000, 800, 3.0 / 3600.0);
  return skyweave::synth::frame_wcs(c.grf);
}

// Two independent paths run over the same positions: the record, set up from the header of plane 1
// and the WCS of plane 2, and libwcs_map, which goes through the sky with the two WCS themselves.
TEST(TwoPlaneDirect, MatchesLibwcsOverTheFrame) {
  for (const PairCase& c : direct_cases()) {
    SCOPED_TRACE(c.name);
    const std::string h1 = skyweave::synth::frame_header_string(c.frame);
    WcsPtr w1 = skyweave::synth::frame_wcs(c.frame);
    WcsPtr w2 = plane2_wcs(c);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
    ASSERT_EQ(rec.direct, 1);
    for (int i = 0; i <= 4; ++i) {
      for (int j = 0; j <= 4; ++j) {
        // Runs from outer edge to outer edge of the image: with nx 200 the x values are 0.5, 50.5,
        // 100.5, 150.5 and 200.5.
        const double x = 0.5 + c.frame.nx * i / 4.0, y = 0.5 + c.frame.ny * j / 4.0;
        double X, Y, Xw, Yw, bx, by, bxw, byw;
        const int r = plane1_to_plane2_transform(x, y, &X, &Y, &rec);
        ASSERT_TRUE(libwcs_map(w1.get(), w2.get(), x, y, &Xw, &Yw));
        // Result 1, off the image, is as good as 0 here. At 10 degrees and 3 arcsec per pixel the
        // frame lands some 12000 pixels from the centre of a 1000 x 800 plane, and its position
        // must still be right.
        EXPECT_TRUE(r == 0 || r == 1) << r;
        EXPECT_NEAR(X, Xw, c.tol()) << x << " " << y;
        EXPECT_NEAR(Y, Yw, c.tol()) << x << " " << y;
        // And back from the libwcs position.
        plane2_to_plane1_transform(Xw, Yw, &bx, &by, &rec);
        ASSERT_TRUE(libwcs_map(w2.get(), w1.get(), Xw, Yw, &bxw, &byw));
        EXPECT_NEAR(bx, bxw, c.tol());
        EXPECT_NEAR(by, byw, c.tol());
      }
    }
    Release_TwoPlane(&rec);
  }
}

// The record keeps one rotation for each plane; record_rotation takes their difference, and
// measured_rotation gets the same angle from finite differences through libwcs. Neither uses the
// other's numbers.
TEST(TwoPlaneDirect, StoredRotationsGiveTheRotationLibwcsShows) {
  struct RotCase {
    const char* name;
    double sep, rot;
    bool flip, galactic;
  };
  const RotCase rcases[] = {
      {"same point, 0", 0.0, 0.0, false, false},  {"same point, 37", 0.0, 37.0, false, false},
      {"near, 120", 0.05, 120.0, false, false},   {"near, -75", 0.05, -75.0, false, false},
      {"near, flipped 37", 0.05, 37.0, true, false}, {"galactic plane, 37", 0.0, 37.0, false, true},
  };
  for (const RotCase& rc : rcases) {
    SCOPED_TRACE(rc.name);
    PairCase c;
    c.galactic = rc.galactic;
    c.frame = rc.galactic ? frame(266.9, -28.6, rc.rot)
                          : frame(150.0 + rc.sep * 0.6, 2.0 + rc.sep * 0.8, rc.rot);
    c.frame.coorflip = rc.flip;
    c.grf = frame(150.0, 2.0, 0.0, FrameProjection::kTan, 1000, 800, 3.0);
    const std::string h1 = skyweave::synth::frame_header_string(c.frame);
    WcsPtr w1 = skyweave::synth::frame_wcs(c.frame);
    WcsPtr w2 = plane2_wcs(c);
    TwoPlaneRecord rec{};
    ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
    // Measured at the reference pixel of plane 1, since away from it the rotation between two
    // separated tangent planes changes with position.
    const double measured =
        measured_rotation(w1.get(), w2.get(), w1->xrefpix, w1->yrefpix);
    EXPECT_NEAR(angle_diff(record_rotation(rec), measured), 0.0, 1e-6)
        << "measured " << measured / kDeg << " deg";
    // Only here is the requested angle itself the expected answer: a flip or a change of system
    // alters it. The 0.1 degree leaves room for the converging meridians, which at 0.03 degrees of
    // right ascension and declination 2 add only about 0.001 degrees.
    if (!rc.galactic && !rc.flip) {
      EXPECT_NEAR(measured / kDeg, rc.rot, 0.1);
    }
    Release_TwoPlane(&rec);
  }
}

TEST(TwoPlaneSky, StoredRotationsGiveTheRotationLibwcsShows) {
  // Sky route (ZEA plane 2), with the frame near and at the tangent point and
  // on a galactic-like rotated plane 2.
  for (double rot : {0.0, 37.0, -140.0}) {
    for (double sep : {0.0, 0.5}) {
      SCOPED_TRACE("rot " + std::to_string(rot) + " sep " + std::to_string(sep));
      FrameDescription f = frame(150.0 + sep, 2.0 + sep, rot);
      FrameDescription g = frame(150.0, 2.0, 15.0, FrameProjection::kZea, 1000, 800, 3.0);
      const std::string h1 = skyweave::synth::frame_header_string(f);
      WcsPtr w1 = skyweave::synth::frame_wcs(f);
      WcsPtr w2 = skyweave::synth::frame_wcs(g);
      TwoPlaneRecord rec{};
      ASSERT_EQ(Initialize_TwoPlane_FirstDistort(&rec, h1.c_str(), w2.get()), 0);
      ASSERT_EQ(rec.direct, 0);
      const double measured = measured_rotation(w1.get(), w2.get(), w1->xrefpix, w1->yrefpix);
      EXPECT_NEAR(angle_diff(record_rotation(rec), measured), 0.0, 1e-6);
      if (sep == 0.0) {
        // With one tangent point for both planes the angle is the plain difference of the two
        // CROTA2 values, plane 2 being turned by 15: 37 gives 22, and -140 gives -155. Half a
        // degree apart this no longer holds to 1e-6, so the other cases are checked against libwcs
        // alone.
        EXPECT_NEAR(measured / kDeg, rot - 15.0, 1e-6);
      }
      Release_TwoPlane(&rec);
    }
  }
}

}  // namespace
