// Reverse SIP: undistorted position to detector position.
#include <cmath>

#include "libsrc/distort/sip_ray.h"
#include "libsrc/distort/distort.h"
#include "libsrc/distort/sip_poly.h"

void distort(double x, double y, const DistCoeff* coeff, double* u, double* v) {
  const double dx = x - coeff->crpix1;
  const double dy = y - coeff->crpix2;
  *u = x + sip_detail::sip_poly(coeff->AP, coeff->AP_ORDER, dx, dy);
  *v = y + sip_detail::sip_poly(coeff->BP, coeff->BP_ORDER, dx, dy);
}

namespace {

// The unit direction of the line through the first and the last position,
// or false when it has none or a position lies off it.
bool ray_direction(const double* x, const double* y, int n, double* cu, double* cv) {
  const double du = x[n - 1] - x[0], dv = y[n - 1] - y[0];
  const double len = std::hypot(du, dv);
  if (!(len > 0.0) || !std::isfinite(len)) return false;
  *cu = du / len;
  *cv = dv / len;
  for (int i = 0; i < n; ++i) {
    const double off = (x[i] - x[0]) * -*cv + (y[i] - y[0]) * *cu;
    if (!(std::fabs(off) <= kDistortRayTolerancePx)) return false;
  }
  return true;
}

}  // namespace

bool distort_ray(const double* x, const double* y, int n, const DistCoeff* coeff, double* u,
                 double* v) {
  if (n < 8 || coeff->AP_ORDER > 9 || coeff->BP_ORDER > 9) return false;
  double cu = 0.0, cv = 0.0;
  if (!ray_direction(x, y, n, &cu, &cv)) return false;
  const int m = n / 2;
  const double x0 = x[m], y0 = y[m];
  const double du0 = x0 - coeff->crpix1, dv0 = y0 - coeff->crpix2;
  const sip_detail::SipRay ap(coeff->AP, coeff->AP_ORDER, du0, dv0, cu, cv);
  const sip_detail::SipRay bp(coeff->BP, coeff->BP_ORDER, du0, dv0, cu, cv);
  for (int i = 0; i < n; ++i) {
    const double xi = x[i], yi = y[i];
    const double s = (xi - x0) * cu + (yi - y0) * cv;
    u[i] = xi + ap(s);
    v[i] = yi + bp(s);
  }
  return true;
}
