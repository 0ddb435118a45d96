// Cost of one SIP evaluation (undistort, distort) by polynomial order. Each
// iteration maps one position of a 64-point ring of offsets around the
// reference pixel, so the compiler cannot fold the call away.
#include <benchmark/benchmark.h>

#include <cmath>

#include "libsrc/distort/distort.h"

namespace {

DistCoeff bench_coeff(int order) {
  DistCoeff c{};
  c.A_ORDER = c.B_ORDER = c.AP_ORDER = c.BP_ORDER = order;
  for (int p = 0; p <= order; ++p) {
    for (int q = 0; p + q <= order; ++q) {
      const double s = std::pow(500.0, -(p + q)) * 0.5;
      c.A[p][q] = s * (1 + p);
      c.B[p][q] = -s * (1 + q);
      c.AP[p][q] = -s * (1 + p);
      c.BP[p][q] = s * (1 + q);
    }
  }
  c.crpix1 = 512.5;
  c.crpix2 = 512.5;
  return c;
}

struct Ring {
  double u[64], v[64];
  Ring() {
    for (int k = 0; k < 64; ++k) {
      u[k] = 512.5 + 400.0 * std::cos(0.1 * k);
      v[k] = 512.5 + 380.0 * std::sin(0.13 * k);
    }
  }
};

void BM_undistort(benchmark::State& state) {
  const DistCoeff c = bench_coeff(static_cast<int>(state.range(0)));
  const Ring ring;
  int k = 0;
  for (auto _ : state) {
    double x, y;
    undistort(ring.u[k], ring.v[k], &c, &x, &y);
    benchmark::DoNotOptimize(x);
    benchmark::DoNotOptimize(y);
    k = (k + 1) & 63;
  }
}

void BM_distort(benchmark::State& state) {
  const DistCoeff c = bench_coeff(static_cast<int>(state.range(0)));
  const Ring ring;
  int k = 0;
  for (auto _ : state) {
    double u, v;
    distort(ring.u[k], ring.v[k], &c, &u, &v);
    benchmark::DoNotOptimize(u);
    benchmark::DoNotOptimize(v);
    k = (k + 1) & 63;
  }
}

BENCHMARK(BM_undistort)->DenseRange(2, 9);
BENCHMARK(BM_distort)->DenseRange(2, 9);

}  // namespace

BENCHMARK_MAIN();
