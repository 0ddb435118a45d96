// Start values, angle normalisation and the final rotation normalisation.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frames/refgrid/refgrid_derive.h"

namespace {

// Checks the arithmetic behind the grid's start values and final rotation by calling each function
// directly on small hand-made inputs. Arguments are changed in place: check_crota2 rewrites
// rotation, reference pixel, increments and size together, and calculate_averages also normalises
// the right ascensions in the frames it is given. Each case therefore starts from freshly set
// values.
struct Crota2Case {
  double in;
  double out;
  bool swapped;
};

TEST(CheckCrota2, BringsTheRotationIntoMinus45To45) {
  // The angle moves by whole quarter turns into [-45, 45). An odd number of them exchanges the
  // axes, an even number does not: 60 - 90 = -30 swaps, 150 - 180 = -30 does not, and 45 itself
  // becomes -45.
  const std::vector<Crota2Case> cases = {
      {60.0, -30.0, true},   {150.0, -30.0, false}, {45.0, -45.0, true},
      {-45.0, -45.0, false}, {-135.0, -45.0, true}, {135.0, -45.0, false},
      {0.0, 0.0, false},     {44.9, 44.9, false},   {-46.0, 44.0, true},
      {190.0, 10.0, false},  {359.0, -1.0, false},  {-180.0, 0.0, false},
      {-100.0, -10.0, true}, {-136.0, 44.0, false}};
  for (const Crota2Case& c : cases) {
    double crota2 = c.in;
    // The reference pixel is the centre of the 20 x 40 grid, (20 + 1) / 2 and (40 + 1) / 2, so a
    // half turn leaves it where it is.
    double crpix[2] = {10.5, 20.5};
    double cdelt[2] = {-0.001, 0.002};
    int naxis[2] = {20, 40};
    check_crota2(&crota2, crpix, cdelt, naxis);
    EXPECT_NEAR(crota2, c.out, 1e-12) << "CROTA2 " << c.in;
    EXPECT_GE(crota2, -45.0);
    EXPECT_LT(crota2, 45.0);
    if (c.swapped) {
      EXPECT_EQ(crpix[0], 20.5) << c.in;
      EXPECT_EQ(crpix[1], 10.5) << c.in;
      EXPECT_EQ(cdelt[0], -0.002) << c.in;  // stays negative
      EXPECT_EQ(cdelt[1], 0.001) << c.in;   // stays positive
      EXPECT_EQ(naxis[0], 40) << c.in;
      EXPECT_EQ(naxis[1], 20) << c.in;
    } else {
      EXPECT_EQ(crpix[0], 10.5) << c.in;
      EXPECT_EQ(cdelt[0], -0.001) << c.in;
      EXPECT_EQ(naxis[0], 20) << c.in;
    }
  }
}

TEST(CheckAngle, NormalisesIntoEitherRange) {
  struct Case {
    double in;
    int kind;
    double out;
  };
  // Kind 1 is [0, 360) and kind 2 is (-180, 180], so -180 becomes 180 in the second. For 1e6, 2777
  // turns make 999720 and leave 280.
  const std::vector<Case> cases = {{-10.0, 1, 350.0}, {360.0, 1, 0.0},   {720.5, 1, 0.5},
                                   {-720.0, 1, 0.0},  {-180.0, 2, 180.0}, {180.0, 2, 180.0},
                                   {190.0, 2, -170.0}, {-540.0, 2, 180.0}, {1e6, 1, 280.0}};
  for (const Case& c : cases) EXPECT_NEAR(check_angle(c.in, c.kind), c.out, 1e-9) << c.in;
  // Not finite: returned as given rather than looping forever.
  EXPECT_TRUE(std::isnan(check_angle(NAN, 1)));
}

FrameRecord frame(double crval1, double crval2, double cdelt = 0.000336) {
  FrameRecord f;
  f.crval1 = crval1;
  f.crval2 = crval2;
  f.cdelt1 = -cdelt;
  f.cdelt2 = cdelt;
  return f;
}

TEST(CalculateAverages, CircularMeanOfRightAscension) {
  struct Case {
    std::vector<double> ra;
    double mean;
  };
  // In the last row 5 counts as 365: (350 + 355 + 365) / 3 = 356.67, where the plain mean would be
  // 236.67.
  const std::vector<Case> cases = {
      {{359.9, 0.1}, 0.0},          // across 0: not 180
      {{10.0, 20.0, 30.0}, 20.0},   // plain mean
      {{0.0, 180.0}, 90.0},         // equal spread: the plain mean, tried first
      {{-10.0, 10.0}, 0.0},         // -10 is normalised to 350 first
      {{350.0, 355.0, 5.0}, 356.6666666666667}};
  for (const Case& c : cases) {
    FrameList frames;
    for (double ra : c.ra) frames.push_back(frame(ra, 1.0));
    double cdelt[2], crval[2];
    ASSERT_EQ(calculate_averages(&frames, cdelt, crval, 0), 1);
    EXPECT_NEAR(crval[0], c.mean, 1e-9) << c.ra.front();
    for (const FrameRecord& f : frames) {
      EXPECT_GE(f.crval1, 0.0);
      EXPECT_LT(f.crval1, 360.0);
    }
  }
}

TEST(CalculateAverages, MeanIncrementsAndDeclination) {
  FrameList frames = {frame(10.0, 1.0, 0.001), frame(12.0, 3.0, 0.003)};
  // Set apart from cdelt1 so that a mix-up of the axes shows: (0.001 + 0.005) / 2 = 0.003 against
  // 0.002.
  frames[1].cdelt2 = 0.005;
  double cdelt[2], crval[2];
  ASSERT_EQ(calculate_averages(&frames, cdelt, crval, 0), 1);
  EXPECT_DOUBLE_EQ(cdelt[0], 0.002);  // of |cdelt1|
  EXPECT_DOUBLE_EQ(cdelt[1], 0.003);
  EXPECT_DOUBLE_EQ(crval[1], 2.0);
}

TEST(CalculateAverages, NonFiniteRightAscensionFails) {
  FrameList frames = {frame(NAN, 1.0), frame(10.0, 1.0)};
  double cdelt[2], crval[2];
  EXPECT_EQ(calculate_averages(&frames, cdelt, crval, 0), 0);
}

TEST(FindNaxisMax, LargestSizePerAxis) {
  // Each maximum comes from a different frame, so the result, 200 x 300, is the size of neither.
  FrameList frames(2);
  frames[0].naxis1 = 100, frames[0].naxis2 = 300;
  frames[1].naxis1 = 200, frames[1].naxis2 = 50;
  int naxis[2];
  ASSERT_EQ(find_naxis_max(frames, naxis, 0), 1);
  EXPECT_EQ(naxis[0], 200);
  EXPECT_EQ(naxis[1], 300);
}

}  // namespace
