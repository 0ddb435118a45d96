// Nested Horner evaluation of one SIP table, shared by undistort and distort.
// For each power p of du, from the highest down to 0, the inner polynomial
// sum_q T[p][q] dv^q (q up to order - p) is evaluated by Horner in dv, and
// the outer polynomial in du by Horner from the highest power down. The
// orders 0..9 are instantiated separately so the loops unroll completely;
// each instance performs exactly the operations of the generic loop.
#pragma once

namespace sip_detail {

// The polynomials in dv of one table, inner[p] = sum_q T[p][q] dv^q for
// p = 0..Order, each by Horner from its highest power down.
template <int Order>
inline void inner_fixed(const double (&t)[10][10], double dv, double* inner) {
  for (int p = Order; p >= 0; --p) {
    const int qmax = Order - p;
    double in = t[p][qmax];
    for (int q = qmax - 1; q >= 0; --q) in = in * dv + t[p][q];
    inner[p] = in;
  }
}

// The outer polynomial in du over inner[0..pmax], by Horner from pmax down.
inline double outer_horner(const double* inner, int pmax, double du) {
  double outer = 0.0;
  for (int p = pmax; p >= 0; --p) outer = outer * du + inner[p];
  return outer;
}

template <int Order>
inline double horner_fixed(const double (&t)[10][10], double du, double dv) {
  double inner[Order + 1];
  inner_fixed<Order>(t, dv, inner);
  return outer_horner(inner, Order, du);
}

// Any order: entries outside the 10 x 10 table are left out, a negative
// order gives 0.
// The inner polynomials of any order (entries outside the 10 x 10 table
// left out); returns the highest power of du, -1 for a negative order.
inline int inner_any(const double (&t)[10][10], int order, double dv, double* inner) {
  if (order < 0) return -1;
  const int pmax = order < 9 ? order : 9;
  for (int p = pmax; p >= 0; --p) {
    const int qmax = order - p < 9 ? order - p : 9;
    double in = t[p][qmax];
    for (int q = qmax - 1; q >= 0; --q) in = in * dv + t[p][q];
    inner[p] = in;
  }
  return pmax;
}

inline double horner_any(const double (&t)[10][10], int order, double du, double dv) {
  double inner[10];
  const int pmax = inner_any(t, order, dv, inner);
  return pmax < 0 ? 0.0 : outer_horner(inner, pmax, du);
}

inline double sip_poly(const double (&t)[10][10], int order, double du, double dv) {
  switch (order) {
    case 0: return t[0][0];
    case 1: return horner_fixed<1>(t, du, dv);
    case 2: return horner_fixed<2>(t, du, dv);
    case 3: return horner_fixed<3>(t, du, dv);
    case 4: return horner_fixed<4>(t, du, dv);
    case 5: return horner_fixed<5>(t, du, dv);
    case 6: return horner_fixed<6>(t, du, dv);
    case 7: return horner_fixed<7>(t, du, dv);
    case 8: return horner_fixed<8>(t, du, dv);
    case 9: return horner_fixed<9>(t, du, dv);
    default: return horner_any(t, order, du, dv);
  }
}

// One table along a line of constant dv: the inner polynomials are
// evaluated once, and each value at an offset du is the outer Horner over
// them, the very operations of sip_poly, so the same bits.
class SipLine {
 public:
  SipLine(const double (&t)[10][10], int order, double dv) {
    if (order == 0) {
      pmax_ = kConstant;
      inner_[0] = t[0][0];
    } else if (order > 0 && order <= 9) {
      pmax_ = order;
      inner_line(t, order, dv);
    } else {
      pmax_ = inner_any(t, order, dv, inner_);
    }
  }

  double operator()(double du) const {
    if (pmax_ == kConstant) return inner_[0];
    return pmax_ < 0 ? 0.0 : outer_horner(inner_, pmax_, du);
  }

 private:
  static constexpr int kConstant = 10;

  void inner_line(const double (&t)[10][10], int order, double dv) {
    switch (order) {
      case 1: inner_fixed<1>(t, dv, inner_); break;
      case 2: inner_fixed<2>(t, dv, inner_); break;
      case 3: inner_fixed<3>(t, dv, inner_); break;
      case 4: inner_fixed<4>(t, dv, inner_); break;
      case 5: inner_fixed<5>(t, dv, inner_); break;
      case 6: inner_fixed<6>(t, dv, inner_); break;
      case 7: inner_fixed<7>(t, dv, inner_); break;
      case 8: inner_fixed<8>(t, dv, inner_); break;
      default: inner_fixed<9>(t, dv, inner_); break;
    }
  }

  double inner_[10] = {};
  int pmax_ = -1;
};

}  // namespace sip_detail
