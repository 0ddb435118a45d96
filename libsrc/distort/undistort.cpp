// Forward SIP: detector position to undistorted position.
#include "libsrc/distort/distort.h"
#include "libsrc/distort/sip_poly.h"

// The polynomials take offsets from the reference pixel, but their sums are added to the full u
// and v, so all-zero coefficients return the input position.
void undistort(double u, double v, const DistCoeff* coeff, double* x, double* y) {
  const double du = u - coeff->crpix1;
  const double dv = v - coeff->crpix2;
  *x = u + sip_detail::sip_poly(coeff->A, coeff->A_ORDER, du, dv);
  *y = v + sip_detail::sip_poly(coeff->B, coeff->B_ORDER, du, dv);
}

void undistort_line(const double* u, int n, double v, const DistCoeff* coeff, double* x,
                    double* y) {
  const double dv = v - coeff->crpix2;
  // The row shares one dv, so a and b are built once and then need only du. Each u[i] is read
  // before x[i] is written, so x may be u itself.
  const sip_detail::SipLine a(coeff->A, coeff->A_ORDER, dv);
  const sip_detail::SipLine b(coeff->B, coeff->B_ORDER, dv);
  for (int i = 0; i < n; ++i) {
    const double du = u[i] - coeff->crpix1;
    x[i] = u[i] + a(du);
    y[i] = v + b(du);
  }
}
