// Carrying a positional uncertainty ellipse through the linear part of a
// pixel-to-sky mapping and back. Free of I/O.
//
// The sky axes are (RA cos Dec, Dec) in degrees, so an RA uncertainty is a
// great-circle length. Covariances are stored as signed square roots:
// a covariance k is held as t*sqrt(|k|) with t the sign of k, and read back
// as v*|v|.
#pragma once

#include "support/common/wcstools.h"

// An uncertainty ellipse: one-sigma lengths along the two axes and the
// covariance as a signed square root, in the axes' units.
struct UncertaintyEllipse {
  double sigma1 = 0.0;
  double sigma2 = 0.0;
  double cov_root = 0.0;
};

// Variances and covariance of an ellipse (cov = cov_root * |cov_root|).
struct Covariance2 {
  double var1 = 0.0;
  double var2 = 0.0;
  double cov = 0.0;
};

// covariance_of: the covariance of an ellipse.
Covariance2 covariance_of(const UncertaintyEllipse& e);

// ellipse_of: the ellipse of a covariance. A variance that rounding made
// slightly negative counts as 0; a clearly negative one (an input that was
// no covariance at all) gives NaN.
UncertaintyEllipse ellipse_of(const Covariance2& c);

// covariance_transform: M C Mt for the 2x2 matrix m = {m11, m12, m21, m22}.
Covariance2 covariance_transform(const double m[4], const Covariance2& c);

// matrix_inverse2: inverse of m into inv. Result: false (inv untouched)
// when m is singular or not finite.
bool matrix_inverse2(const double m[4], double inv[4]);

// pixel_to_sky_ellipse: the sky ellipse [deg] of a pixel ellipse [px]
// under the Jacobian j = {d(RA cos Dec)/dx, d(RA cos Dec)/dy, dDec/dx,
// dDec/dy} [deg/px].
UncertaintyEllipse pixel_to_sky_ellipse(const double j[4], const UncertaintyEllipse& pixel);

// sky_to_pixel_ellipse: the exact inverse: the pixel ellipse [px] of a sky
// ellipse [deg] under the same Jacobian. A singular j gives NaN.
UncertaintyEllipse sky_to_pixel_ellipse(const double j[4], const UncertaintyEllipse& sky);

// source_convert_jacobian: the linear Jacobian of the record's pixel to
// sky mapping at its reference pixel, in degrees per pixel, as
//   J = { d(RA cos Dec)/dx, d(RA cos Dec)/dy, dDec/dx, dDec/dy }
// which is the record's CD matrix (from CD keywords, or from CDELT and
// CROTA2 as the WCS library builds it), skew included.
void source_convert_jacobian(const WorldCoor* wcs, double j[4]);
