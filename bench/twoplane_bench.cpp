// Cost of one plane 1 -> plane 2 transform by route and distortion. Records
// are set up from bare keyword values (wcs_qorv_init) so the benchmark needs
// no files; positions run over a 64-point ring inside the frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "support/twoplane/twoplane.h"

namespace {

skyweave::WcsPtr plane(const char* t1, const char* t2, double ra, double dec, double rot) {
  // wcs_qorv_init echoes its cards: keep them out of the report.
  std::fflush(stdout);
  const int saved = dup(1);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  skyweave::WcsPtr w = wcs_qorv_init(1024, 1024, t1, t2, 512.5, 512.5, ra, dec, nullptr,
                                     -1.0 / 3600, 1.0 / 3600, rot, 2000, 2000.0);
  std::fflush(stdout);
  dup2(saved, 1);
  close(null_fd);
  close(saved);
  return w;
}

// Forward SIP of `order` with small terms, its reverse the negated terms.
DistCoeff sip(int order) {
  DistCoeff c{};
  c.A_ORDER = c.B_ORDER = c.AP_ORDER = c.BP_ORDER = order;
  for (int p = 0; p <= order; ++p) {
    for (int q = 0; p + q <= order; ++q) {
      if (p + q < 2) continue;
      const double s = std::pow(512.0, -(p + q)) * 2.0;
      c.A[p][q] = s;
      c.B[p][q] = -s;
      c.AP[p][q] = -s;
      c.BP[p][q] = s;
    }
  }
  c.crpix1 = c.crpix2 = 512.5;
  return c;
}

void run(benchmark::State& state, const char* p1a, const char* p1b, const char* p2a,
         const char* p2b, int sip_order) {
  const skyweave::WcsPtr w1 = plane(p1a, p1b, 150.1, 2.1, 25.0);
  const skyweave::WcsPtr w2 = plane(p2a, p2b, 150.0, 2.0, 0.0);
  TwoPlaneRecord rec{};
  Initialize_TwoPlane(&rec, w1.get(), w2.get());
  if (sip_order > 0) {
    const DistCoeff c = sip(sip_order);
    SetDistortionPlaneFirstSimple(&rec, &c);
  }
  double u[64], v[64];
  for (int k = 0; k < 64; ++k) {
    u[k] = 512.5 + 400.0 * std::cos(0.1 * k);
    v[k] = 512.5 + 380.0 * std::sin(0.13 * k);
  }
  int k = 0;
  for (auto _ : state) {
    double X, Y;
    benchmark::DoNotOptimize(plane1_to_plane2_transform(u[k], v[k], &X, &Y, &rec));
    benchmark::DoNotOptimize(X);
    benchmark::DoNotOptimize(Y);
    k = (k + 1) & 63;
  }
  Release_TwoPlane(&rec);
}

void BM_direct_tan_tan(benchmark::State& s) { run(s, "RA---TAN", "DEC--TAN", "RA---TAN", "DEC--TAN", 0); }
void BM_direct_tan_tan_sip3(benchmark::State& s) { run(s, "RA---TAN", "DEC--TAN", "RA---TAN", "DEC--TAN", 3); }
void BM_direct_tan_tan_sip5(benchmark::State& s) { run(s, "RA---TAN", "DEC--TAN", "RA---TAN", "DEC--TAN", 5); }
void BM_direct_sin_tan(benchmark::State& s) { run(s, "RA---SIN", "DEC--SIN", "RA---TAN", "DEC--TAN", 0); }
void BM_sky_tan_zea(benchmark::State& s) { run(s, "RA---TAN", "DEC--TAN", "RA---ZEA", "DEC--ZEA", 0); }

BENCHMARK(BM_direct_tan_tan);
BENCHMARK(BM_direct_tan_tan_sip3);
BENCHMARK(BM_direct_tan_tan_sip5);
BENCHMARK(BM_direct_sin_tan);
BENCHMARK(BM_sky_tan_zea);

}  // namespace

BENCHMARK_MAIN();
