// Cost of tesswarp's regridding methods on a 128 x 128 frame with a SIP
// distortion of order 3, regridded onto a grid of the same pixel size
// turned by 17 degrees (the whole grid as the sub-image). Items are input
// pixels for the push methods and output pixels for the backward cubic
// convolution. Records are set up from bare keyword values, so the
// benchmark needs no frames; method 5 reads a 4 x 4 table from a temporary
// file, as it does for every frame.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "interpolation/methods/tesswarp_methods.h"

namespace {

constexpr int kFrame = 128;
// A 128-pixel square turned by 17 degrees spans 128 x (cos 17 + sin 17), about 160 pixels, so 194
// leaves some 17 pixels of margin on each side for the distortion.
constexpr int kGrid = 194;

// Builds a tangent-plane projection of n x n one-arcsecond pixels, with file descriptor 1 pointed
// at /dev/null during the call so that its prints stay out of the benchmark's report.
skyweave::WcsPtr quiet_plane(int n, double crpix, double rot) {
  // Text already buffered must go out first, or it would be flushed into /dev/null.
  std::fflush(stdout);
  const int saved = dup(1);
  const int null_fd = open("/dev/null", O_WRONLY);
  dup2(null_fd, 1);
  skyweave::WcsPtr w = wcs_qorv_init(n, n, "RA---TAN", "DEC--TAN", crpix, crpix, 150.0, 2.0,
                                     nullptr, -1.0 / 3600, 1.0 / 3600, rot, 2000, 2000.0);
  // Flushed before descriptor 1 is restored; otherwise text still buffered from the call would
  // appear on the real output.
  std::fflush(stdout);
  dup2(saved, 1);
  close(null_fd);
  close(saved);
  return w;
}

// Each coefficient is 0.5 / 64^(p+q), so a term amounts to half a pixel at 64 pixels from the
// centre: for p+q = 2, 0.5 / 4096 x 4096 = 0.5. The inverse terms are the forward ones negated,
// which inverts the distortion to first order only.
DistCoeff sip3() {
  DistCoeff c{};
  c.A_ORDER = c.B_ORDER = c.AP_ORDER = c.BP_ORDER = 3;
  for (int p = 0; p <= 3; ++p)
    for (int q = 0; p + q <= 3; ++q) {
      // Constant and linear terms stay zero; the linear part belongs to the projection itself.
      if (p + q < 2) continue;
      const double s = std::pow(64.0, -(p + q)) * 0.5;
      c.A[p][q] = s;
      c.B[p][q] = -s;
      c.AP[p][q] = -s;
      c.BP[p][q] = s;
    }
  // The centre of 128 pixels counted from 1 is 64.5, the same reference pixel that Bench gives the
  // frame's projection.
  c.crpix1 = c.crpix2 = 0.5 * (kFrame + 1);
  return c;
}

// The frame, its two-plane record onto the turned grid and the run records.
struct Bench {
  TwoPlaneRecord plane{};
  RegridOptions opts{};
  RegridFrame sizes{};
  std::vector<double> image, unc, out, out_unc, covg, bad;
  Bench() {
    const skyweave::WcsPtr w1 = quiet_plane(kFrame, 0.5 * (kFrame + 1), 0.0);
    const skyweave::WcsPtr w2 = quiet_plane(kGrid, 0.5 * (kGrid + 1), 17.0);
    // The frame comes first and the output grid second. The distortion is attached afterwards, to
    // the first plane of the record set up here.
    Initialize_TwoPlane(&plane, w1.get(), w2.get());
    const DistCoeff c = sip3();
    SetDistortionPlaneFirstSimple(&plane, &c);
    sizes.nx = sizes.ny = kFrame;
    opts.image_x = opts.image_y = kGrid;
    // kGrid + 1 edges, from 0.5 to 194.5, so pixel k counted from 1 lies between k - 0.5 and k +
    // 0.5.
    for (int i = 0; i <= kGrid; ++i) opts.edge_x.push_back(i + 0.5);
    opts.edge_y = opts.edge_x;
    // One options record serves all the methods; a case changes just the field it needs, such as
    // grid_ratio or conserve_flux.
    opts.alpha = -0.5;
    opts.driz_fac = 0.6f;
    opts.grid_ratio = 4;
    opts.unc_present = 1;
    image.resize(kFrame * kFrame);
    // A ramp from 1.0 to 1.976 that restarts every 977 pixels, out of step with the rows of 128.
    for (std::size_t k = 0; k < image.size(); ++k) image[k] = 1.0 + 0.001 * (k % 977);
    unc.assign(image.size(), 0.1);
    const std::size_t n = static_cast<std::size_t>(kGrid) * kGrid;
    out.resize(n);
    out_unc.resize(n);
    covg.resize(n);
    bad.resize(n);
  }
  ~Bench() { Release_TwoPlane(&plane); }
  // Called inside the timed loops, so its four fills of 37636 values are part of each measurement.
  // The fill value applies to the image and its uncertainty; coverage and bad start at zero in
  // every case.
  void clear(double fill) {
    std::fill(out.begin(), out.end(), fill);
    std::fill(out_unc.begin(), out_unc.end(), fill);
    std::fill(covg.begin(), covg.end(), 0.0);
    std::fill(bad.begin(), bad.end(), 0.0);
  }
};

// The caller must delete the file. mkstemp writes the final name into path, which therefore has to
// be a writable array.
std::string grid_table_file() {
  char path[] = "/tmp/tesswarp_methods_bench_XXXXXX";
  const int fd = mkstemp(path);
  std::FILE* f = fdopen(fd, "w");
  std::fprintf(f, "|point_id|x       |y       |weight  |\n|int     |double  |double  |double  |\n");
  int id = 0;
  for (int n = 0; n < 4; ++n)
    for (int m = 0; m < 4; ++m)
      std::fprintf(f, " %-8d %-8.4f %-8.4f %-8.5f\n", ++id, (m + 0.5) / 4, (n + 0.5) / 4, 1.0 / 16);
  std::fclose(f);
  return path;
}

void BM_Drizzle(benchmark::State& state) {
  Bench b;
  ModuleStatus status;
  for (auto _ : state) {
    b.clear(0.0);
    do_interp_2(&b.opts, &status, &b.plane, &b.sizes, b.image.data(), b.unc.data(), b.out.data(),
                b.out_unc.data(), b.covg.data());
    benchmark::DoNotOptimize(b.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrame * kFrame);
}

void BM_GridSampling(benchmark::State& state) {
  Bench b;
  // The benchmark argument, 1 or 4, replaces the ratio set by Bench.
  b.opts.grid_ratio = static_cast<int>(state.range(0));
  ModuleStatus status;
  for (auto _ : state) {
    b.clear(0.0);
    do_interp_3(&b.opts, &status, &b.plane, &b.sizes, b.image.data(), b.unc.data(), b.out.data(),
                b.out_unc.data(), b.covg.data(), b.bad.data());
    benchmark::DoNotOptimize(b.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrame * kFrame);
}

void BM_FreeFormSampling(benchmark::State& state) {
  Bench b;
  const std::string table = grid_table_file();
  b.opts.freeflow_in = table;
  for (auto _ : state) {
    // A fresh status for each pass, so that the check below concerns this pass alone.
    ModuleStatus status;
    b.clear(0.0);
    do_interp_5(&b.opts, &status, &b.plane, &b.sizes, b.image.data(), b.unc.data(),
                b.out.data(), b.out_unc.data(), b.covg.data(), b.bad.data());
    if (status.code != 0) state.SkipWithError("table not read");
    benchmark::DoNotOptimize(b.out.data());
  }
  // Removed only after the loop, since every pass reads the table again.
  std::remove(table.c_str());
  state.SetItemsProcessed(state.iterations() * kFrame * kFrame);
}

void BM_CubicBackward(benchmark::State& state) {
  Bench b;
  ModuleStatus status;
  for (auto _ : state) {
    // Starts from NaN where the push cases start from zero: those add into the output, and a sum
    // begun at NaN would stay NaN.
    b.clear(std::nan(""));
    do_interp_4(&b.opts, &status, &b.plane, &b.sizes, b.image.data(), b.unc.data(), b.out.data(),
                b.out_unc.data(), b.covg.data(), b.bad.data());
    benchmark::DoNotOptimize(b.out.data());
  }
  // Counts 194 x 194 = 37636 output pixels, against 16384 input pixels in the forward case, so the
  // two item rates have different units.
  state.SetItemsProcessed(state.iterations() * kGrid * kGrid);
}

void BM_CubicForward(benchmark::State& state) {
  Bench b;
  // The call is the same as in the backward case; this flag selects the forward method, which
  // needs a zero fill.
  b.opts.conserve_flux = 1;
  ModuleStatus status;
  for (auto _ : state) {
    b.clear(0.0);
    do_interp_4(&b.opts, &status, &b.plane, &b.sizes, b.image.data(), b.unc.data(), b.out.data(),
                b.out_unc.data(), b.covg.data(), b.bad.data());
    benchmark::DoNotOptimize(b.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrame * kFrame);
}

// Needs no Bench, since the map depends only on the distortion and on the matrix of an unturned
// one-arcsecond pixel.
void BM_RelativePixAreaMap(benchmark::State& state) {
  const DistCoeff c = sip3();
  const double cd[4] = {-1.0 / 3600, 0.0, 0.0, 1.0 / 3600};
  std::vector<double> map(kFrame * kFrame);
  for (auto _ : state) {
    relative_pix_area_map(kFrame, kFrame, &c, cd, map.data());
    benchmark::DoNotOptimize(map.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrame * kFrame);
}

BENCHMARK(BM_Drizzle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSampling)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FreeFormSampling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicBackward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CubicForward)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RelativePixAreaMap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
