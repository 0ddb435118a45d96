// Forward SIP: detector position to undistorted position.
#include "libsrc/distort/distort.h"
#include "libsrc/distort/sip_poly.h"

void undistort(double u, double v, const DistCoeff* coeff, double* x, double* y) {
  const double du = u - coeff->crpix1;
  const double dv = v - coeff->crpix2;
  *x = u + sip_detail::sip_poly(coeff->A, coeff->A_ORDER, du, dv);
  *y = v + sip_detail::sip_poly(coeff->B, coeff->B_ORDER, du, dv);
}
