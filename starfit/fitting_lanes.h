// Element-wise passes of the fitting engine over one slot's useful pixels,
// two pixels at a time. Each element gets exactly the operations it would
// get alone (IEEE arithmetic per lane, nothing reassociated), so the
// results are bit for bit those of a plain loop; only the divisions run
// side by side. The sums that follow stay sequential, in pixel order.
#pragma once

#include <cstddef>
#include <cstring>

namespace starfit {
namespace lanes {

typedef double Pair __attribute__((vector_size(16)));

inline Pair load(const double* p) {
  Pair v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

// out[j] = (d[j] - m[j])^2 / w[j], with w[j] = var[j] (+ s[j] when s is given).
inline void weighted_squares_pairs(const double* d, const double* m, const double* var,
                                   const double* s, int n, double* out) {
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    const Pair r = load(d + j) - load(m + j);
    const Pair w = s ? load(var + j) + load(s + j) : load(var + j);
    store(out + j, r * r / w);
  }
  for (; j < n; ++j) {
    const double r = d[j] - m[j];
    out[j] = r * r / (s ? var[j] + s[j] : var[j]);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// The same four pixels at a time where the processor has 256-bit lanes:
// the division, the costliest step of every evaluation, then takes half
// the time per pixel.
typedef double Quad __attribute__((vector_size(32)));

__attribute__((target("avx"))) inline void weighted_squares_quads(const double* d, const double* m,
                                                                  const double* var, const double* s,
                                                                  int n, double* out) {
  int j = 0;
  for (; j + 4 <= n; j += 4) {
    Quad dv, mv, wv;
    std::memcpy(&dv, d + j, sizeof dv);
    std::memcpy(&mv, m + j, sizeof mv);
    std::memcpy(&wv, var + j, sizeof wv);
    if (s) {
      Quad sv;
      std::memcpy(&sv, s + j, sizeof sv);
      wv = wv + sv;
    }
    const Quad r = dv - mv;
    const Quad q = r * r / wv;
    std::memcpy(out + j, &q, sizeof q);
  }
  weighted_squares_pairs(d + j, m + j, var + j, s ? s + j : nullptr, n - j, out + j);
}

inline bool have_quads() {
  static const bool avx = __builtin_cpu_supports("avx");
  return avx;
}
#endif

inline void weighted_squares(const double* d, const double* m, const double* var, const double* s,
                             int n, double* out) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (have_quads()) {
    weighted_squares_quads(d, m, var, s, n, out);
    return;
  }
#endif
  weighted_squares_pairs(d, m, var, s, n, out);
}

// out[j] = 1 / w[j], with w[j] = var[j] (+ s[j] when s is given).
inline void inverse_weights(const double* var, const double* s, int n, double* out) {
  const Pair one = {1.0, 1.0};
  int j = 0;
  for (; j + 2 <= n; j += 2) {
    const Pair w = s ? load(var + j) + load(s + j) : load(var + j);
    store(out + j, one / w);
  }
  for (; j < n; ++j) out[j] = 1.0 / (s ? var[j] + s[j] : var[j]);
}

// out[j] = d[j] - m[j].
inline void residuals(const double* d, const double* m, int n, double* out) {
  int j = 0;
  for (; j + 2 <= n; j += 2) store(out + j, load(d + j) - load(m + j));
  for (; j < n; ++j) out[j] = d[j] - m[j];
}

// out[k] = from[k] * factor (out may be from).
inline void scaled(const double* from, double factor, size_t n, double* out) {
  const Pair f = {factor, factor};
  size_t k = 0;
  for (; k + 2 <= n; k += 2) store(out + k, load(from + k) * f);
  for (; k < n; ++k) out[k] = from[k] * factor;
}

}  // namespace lanes
}  // namespace starfit
