// One SIP table restricted to a straight line: along (u0 + s cu, v0 + s cv)
// the polynomial sum T[p][q] du^p dv^q is a polynomial of the same order in
// s alone, so a point costs one Horner pass of order + 1 terms instead of
// the table's nested one. The restriction is expanded once per line; its
// rounding is of the order of the nested evaluation's (both sum the same
// terms), a few 1e-16 of the largest term.
#pragma once

namespace sip_detail {

class SipRay {
 public:
  // Given: t, order (0..9; anything else gives 0 everywhere), the line's
  // point (u0, v0) and direction (cu, cv), offsets from the reference pixel.
  SipRay(const double (&t)[10][10], int order, double u0, double v0, double cu, double cv) {
    if (order < 0 || order > 9) return;
    order_ = order;
    double up[10][10] = {}, vp[10][10] = {};  // (u0 + s cu)^p, (v0 + s cv)^q by power of s
    powers(u0, cu, order, up);
    powers(v0, cv, order, vp);
    for (int p = 0; p <= order; ++p) {
      double w[10] = {};  // sum_q T[p][q] (v0 + s cv)^q
      for (int q = 0; q <= order - p; ++q) {
        for (int k = 0; k <= q; ++k) w[k] += t[p][q] * vp[q][k];
      }
      for (int a = 0; a <= p; ++a) {
        for (int k = 0; k <= order - p; ++k) c_[a + k] += up[p][a] * w[k];
      }
    }
  }

  double operator()(double s) const {
    double r = c_[order_];
    for (int k = order_ - 1; k >= 0; --k) r = r * s + c_[k];
    return r;
  }

 private:
  static void powers(double x0, double c, int order, double (*out)[10]) {
    out[0][0] = 1.0;
    for (int p = 1; p <= order; ++p) {
      for (int k = 0; k <= p; ++k) {
        out[p][k] = (k < p ? out[p - 1][k] * x0 : 0.0) + (k > 0 ? out[p - 1][k - 1] * c : 0.0);
      }
    }
  }

  double c_[10] = {};
  int order_ = 0;
};

}  // namespace sip_detail
