/*
 * Converts between ellipses, which hold signed roots, and covariances, which hold squares, because
 * only the squares transform linearly. Both directions share one path: square the ellipse, apply M
 * C Mt, take roots again. The way back from sky to pixel does the same with the inverted Jacobian.
 * Unusable input shows up as NaN in the result, not as an error code.
 */
#include "support/geometry/source_covariance.h"

#include <cmath>
#include <limits>

namespace {

// Relative size below which a negative variance is taken for rounding.
constexpr double kRoundingTolerance = 1e-12;

// Keeps the sign that plain squaring would lose: -3 becomes -9, and signed_root turns -9 back into
// -3.
double signed_square(double root) { return root * std::fabs(root); }

double signed_root(double value) {
  double r = std::sqrt(std::fabs(value));
  return value < 0.0 ? -r : r;
}

// The tolerance is relative to the size of the whole covariance. With scale 4 the limit is 4e-12,
// so a variance of -1e-13 gives 0 and one of -0.001 gives NaN. A NaN variance fails both tests and
// stays NaN.
double sigma_of(double var, double scale) {
  if (var >= 0.0) return std::sqrt(var);
  if (-var <= kRoundingTolerance * scale) return 0.0;
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

Covariance2 covariance_of(const UncertaintyEllipse& e) {
  return Covariance2{e.sigma1 * e.sigma1, e.sigma2 * e.sigma2, signed_square(e.cov_root)};
}

UncertaintyEllipse ellipse_of(const Covariance2& c) {
  const double scale = std::fabs(c.var1) + std::fabs(c.var2) + 2.0 * std::fabs(c.cov);
  return UncertaintyEllipse{sigma_of(c.var1, scale), sigma_of(c.var2, scale), signed_root(c.cov)};
}

// Example: the quarter turn m = {0, -1, 1, 0} takes variances 4 and 1 with covariance 0.5 to
// variances 1 and 4 with covariance -0.5.
Covariance2 covariance_transform(const double m[4], const Covariance2& c) {
  const double a = m[0], b = m[1], d = m[2], e = m[3];
  Covariance2 r;
  r.var1 = a * a * c.var1 + 2.0 * a * b * c.cov + b * b * c.var2;
  r.var2 = d * d * c.var1 + 2.0 * d * e * c.cov + e * e * c.var2;
  r.cov = a * d * c.var1 + (a * e + b * d) * c.cov + b * e * c.var2;
  return r;
}

// inv must not be the same array as m, because inv[0] is written before m[0] is read for the last
// element.
bool matrix_inverse2(const double m[4], double inv[4]) {
  const double det = m[0] * m[3] - m[1] * m[2];
  if (!std::isfinite(det) || det == 0.0) return false;
  inv[0] = m[3] / det;
  inv[1] = -m[1] / det;
  inv[2] = -m[2] / det;
  inv[3] = m[0] / det;
  return true;
}

UncertaintyEllipse pixel_to_sky_ellipse(const double j[4], const UncertaintyEllipse& pixel) {
  return ellipse_of(covariance_transform(j, covariance_of(pixel)));
}

UncertaintyEllipse sky_to_pixel_ellipse(const double j[4], const UncertaintyEllipse& sky) {
  double inv[4];
  if (!matrix_inverse2(j, inv)) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return UncertaintyEllipse{nan, nan, nan};
  }
  return ellipse_of(covariance_transform(inv, covariance_of(sky)));
}

void source_convert_jacobian(const WorldCoor* wcs, double j[4]) {
  for (int i = 0; i < 4; ++i) j[i] = wcs->cd[i];
}
