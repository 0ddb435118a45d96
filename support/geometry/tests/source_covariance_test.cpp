// Propagation of uncertainty ellipses through a 2x2 Jacobian and back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/geometry/source_covariance.h"

namespace {

// Carries uncertainty ellipses from pixels to the sky and back, and compares single steps with
// results worked by hand. The round trip runs each Jacobian with each ellipse, so rotations,
// mirrored grids and a skew all pass through both functions. The last test covers input that has
// no ordinary answer: negative variances and a matrix without an inverse.
struct JacobianCase {
  const char* what;
  double j[4];
};

// CD-like matrices [deg/px]: rotations with either sign of CDELT1, a skew.
const std::vector<JacobianCase> kJacobians = {
    {"rotation 0, CDELT1 < 0", {-2.8e-4, 0.0, 0.0, 2.8e-4}},
    {"rotation 30, CDELT1 < 0", {-2.4249e-4, -1.4e-4, -1.4e-4, 2.4249e-4}},
    {"rotation 90, CDELT1 > 0", {0.0, -2.8e-4, 2.8e-4, 0.0}},
    {"skew", {-3.1e-4, 0.4e-4, 0.9e-4, 2.8e-4}},
};

// The third number is the signed root of the covariance, so its square may not exceed sigma1 *
// sigma2: 0.12 * 0.12 = 0.0144 against 0.3 * 0.08 = 0.024.
const std::vector<UncertaintyEllipse> kEllipses = {
    {0.2, 0.2, 0.0}, {0.3, 0.08, 0.12}, {0.05, 0.4, -0.1}, {1.5, 0.7, 0.9}};

}  // namespace

TEST(SourceCovariance, SkyToPixelIsTheInverseOfPixelToSky) {
  for (const JacobianCase& c : kJacobians) {
    for (const UncertaintyEllipse& e : kEllipses) {
      SCOPED_TRACE(c.what);
      const UncertaintyEllipse sky = pixel_to_sky_ellipse(c.j, e);
      const UncertaintyEllipse back = sky_to_pixel_ellipse(c.j, sky);
      EXPECT_NEAR(back.sigma1, e.sigma1, 1e-12);
      EXPECT_NEAR(back.sigma2, e.sigma2, 1e-12);
      // Covariances are compared instead of their roots, because a root magnifies rounding near
      // zero: a residue of 1e-18 would become 1e-9 and miss the tolerance.
      EXPECT_NEAR(back.cov_root * std::fabs(back.cov_root), e.cov_root * std::fabs(e.cov_root),
                  1e-12);
    }
  }
}

TEST(SourceCovariance, AxisAlignedGridScalesAndSignsTheCovariance) {
  // x toward lower RA (CDELT1 < 0): a positive x-y covariance is negative on the sky.
  const double j[4] = {-2e-4, 0.0, 0.0, 1e-4};
  const UncertaintyEllipse sky = pixel_to_sky_ellipse(j, {0.3, 0.2, 0.1});
  EXPECT_DOUBLE_EQ(sky.sigma1, 0.3 * 2e-4);
  EXPECT_DOUBLE_EQ(sky.sigma2, 0.2 * 1e-4);
  // The covariance is 0.1 * 0.1 * (-2e-4) * 1e-4 = -2e-10, and its signed root about -1.41e-5.
  EXPECT_NEAR(sky.cov_root, -0.1 * std::sqrt(2e-8), 1e-18);
  // A quarter turn exchanges the axes and keeps the area of the ellipse.
  const double quarter[4] = {0.0, -1e-4, 1e-4, 0.0};
  const UncertaintyEllipse turned = pixel_to_sky_ellipse(quarter, {0.3, 0.2, 0.1});
  EXPECT_NEAR(turned.sigma1, 0.2e-4, 1e-18);
  EXPECT_NEAR(turned.sigma2, 0.3e-4, 1e-18);
  EXPECT_NEAR(turned.cov_root, -0.1e-4, 1e-18);
}

TEST(SourceCovariance, CircularEllipseStaysCircularUnderRotation) {
  const double r = 30.0 * M_PI / 180.0;
  const double j[4] = {-std::cos(r) * 1e-4, -std::sin(r) * 1e-4, -std::sin(r) * 1e-4,
                       std::cos(r) * 1e-4};
  const UncertaintyEllipse sky = pixel_to_sky_ellipse(j, {0.2, 0.2, 0.0});
  EXPECT_NEAR(sky.sigma1, 0.2e-4, 1e-18);
  EXPECT_NEAR(sky.sigma2, 0.2e-4, 1e-18);
  // The cross terms cancel only to rounding, and the root of a residue of 1e-26 is already 1e-13,
  // so this tolerance is wider than that of the sigmas.
  EXPECT_NEAR(sky.cov_root, 0.0, 1e-12);
}

TEST(SourceCovariance, NegativeVariancesAndSingularMatrices) {
  EXPECT_EQ(ellipse_of({-1e-20, 1.0, 0.0}).sigma1, 0.0);  // rounding
  EXPECT_TRUE(std::isnan(ellipse_of({-0.5, 1.0, 0.0}).sigma1));
  // The determinant is 1e-4 * 4e-4 - 2e-4 * 2e-4 = 0; the entries differ by powers of two, so it
  // is exactly 0 in binary too.
  const double singular[4] = {1e-4, 2e-4, 2e-4, 4e-4};
  double inv[4];
  EXPECT_FALSE(matrix_inverse2(singular, inv));
  EXPECT_TRUE(std::isnan(sky_to_pixel_ellipse(singular, {1e-4, 1e-4, 0.0}).sigma1));
}
