// Nested Horner evaluation of one SIP table, shared by undistort and distort.
// For each power p of du, from the highest down to 0, the inner polynomial
// sum_q T[p][q] dv^q (q up to order - p) is evaluated by Horner in dv, and
// the outer polynomial in du by Horner from the highest power down. The
// orders 0..9 are instantiated separately so the loops unroll completely;
// each instance performs exactly the operations of the generic loop.
#pragma once

namespace sip_detail {

template <int Order>
inline double horner_fixed(const double (&t)[10][10], double du, double dv) {
  double outer = 0.0;
  for (int p = Order; p >= 0; --p) {
    const int qmax = Order - p;
    double inner = t[p][qmax];
    for (int q = qmax - 1; q >= 0; --q) inner = inner * dv + t[p][q];
    outer = outer * du + inner;
  }
  return outer;
}

// Any order: entries outside the 10 x 10 table are left out, a negative
// order gives 0.
inline double horner_any(const double (&t)[10][10], int order, double du, double dv) {
  if (order < 0) return 0.0;
  const int pmax = order < 9 ? order : 9;
  double outer = 0.0;
  for (int p = pmax; p >= 0; --p) {
    const int qmax = order - p < 9 ? order - p : 9;
    double inner = t[p][qmax];
    for (int q = qmax - 1; q >= 0; --q) inner = inner * dv + t[p][q];
    outer = outer * du + inner;
  }
  return outer;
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

}  // namespace sip_detail
