// Reverse SIP: undistorted position to detector position.
#include "libsrc/distort/distort.h"
#include "libsrc/distort/sip_poly.h"

void distort(double x, double y, const DistCoeff* coeff, double* u, double* v) {
  const double dx = x - coeff->crpix1;
  const double dy = y - coeff->crpix2;
  *u = x + sip_detail::sip_poly(coeff->AP, coeff->AP_ORDER, dx, dy);
  *v = y + sip_detail::sip_poly(coeff->BP, coeff->BP_ORDER, dx, dy);
}
