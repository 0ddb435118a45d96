// The repair of one 256x256 frame (SIP order 3) regridded onto a grid of
// the same scale turned 17 degrees, at 0, 0.1, 1 and 100 percent rejected
// pixels, and the regridding kernel on the same frame and grid; the drizzle
// (DRIZ_FAC 0.7) and cubic-convolution repairs at 1 percent next to
// tesswarp's drizzle and backward cubic convolution of the frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "interpolation/methods/area_overlap.h"
#include "interpolation/methods/cubic.h"
#include "interpolation/methods/drizzle.h"
#include "reproject/tessback/tessback_frame.h"
#include "synth/fits_frames.h"

namespace {

// The diagonal of a 256-pixel square is about 362.04, so a 364-pixel grid on the same centre holds
// the frame at any angle.
constexpr int kFrame = 256, kGrid = 364;

struct BenchData {
  TwoPlaneRecord rec{};
  std::vector<double> image, unc, xe, ye, out, out_unc, covg;
  TessbackFrame frame{};

  BenchData() {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = kFrame;
    f.background = 100.0;
    skyweave::synth::set_frame_sip(f, 3, 2.0, 4, 5);
    image = skyweave::synth::frame_pixels(f);
    unc.assign(image.size(), 1.0);
    skyweave::synth::FrameDescription g;
    g.nx = g.ny = kGrid;
    g.crota2 = 17.0;
    g.form = skyweave::synth::LinearForm::kCdeltCrota;
    const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(g);
    const std::string header = skyweave::synth::frame_header_string(f);
    Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), grid.get());
    // Pixel centres lie on whole numbers from 1, so the edges lie on halves: 365 values from 0.5
    // to 364.5 bound 364 pixels, and pixel k, counted from 0, runs from edge k to edge k + 1.
    for (int k = 0; k <= kGrid; ++k) {
      xe.push_back(k + 0.5);
      ye.push_back(k + 0.5);
    }
    const std::size_t n = static_cast<std::size_t>(kGrid) * kGrid;
    out.assign(n, 0.0);
    out_unc.assign(n, 0.0);
    covg.assign(n, 0.0);
    frame.naxes[0] = frame.naxes[1] = kFrame;
    frame.naxes[2] = 1;
  }
  ~BenchData() { Release_TwoPlane(&rec); }
};

// Built on first use and then shared, so the set-up is not repeated each time the library calls a
// benchmark function again. The output arrays are shared as well: what one benchmark leaves in
// them is what the next one finds.
BenchData& data() {
  static BenchData d;
  return d;
}

void BM_Method1Kernel(benchmark::State& state) {
  BenchData& d = data();
  Interp1Input in{kFrame, kFrame, 0, d.image.data(), d.unc.data()};
  Interp1Output o{kGrid,        kGrid, d.xe.data(), d.ye.data(), d.out.data(), d.out_unc.data(),
                  d.covg.data()};
  for (auto _ : state) benchmark::DoNotOptimize(interp1_kernel(&d.rec, in, o, 0));
}
BENCHMARK(BM_Method1Kernel)->Unit(benchmark::kMillisecond);

// range(0): rejected pixels per 1000.
void BM_Repair(benchmark::State& state) {
  BenchData& d = data();
  TessbackOptions o;
  o.regridded_nx = o.regridded_ny = kGrid;
  o.rmask_fatal = 1;
  o.use_unc = 1;
  o.rmask.assign(d.image.size(), 0);
  const long per_mille = state.range(0);
  // 7919 has no factor in common with 1000, so in 1000 consecutive pixels each remainder turns up
  // once and per_mille of them are marked, scattered but the same in each run. With 1 the marks
  // fall on k = 0, 1000, 2000 and so on, 66 of the 65536 pixels; with 0 there are none.
  for (std::size_t k = 0; k < o.rmask.size(); ++k) {
    if (per_mille >= 1000 ||
        (per_mille > 0 && (k * 7919) % 1000 < static_cast<std::size_t>(per_mille))) {
      o.rmask[k] = 1;
    }
  }
  ModuleStatus status{0, 0};
  TessbackArrays a;
  const std::size_t n = static_cast<std::size_t>(kGrid) * kGrid;
  for (auto _ : state) {
    state.PauseTiming();
    // Each repair starts again from the unrepaired frame. The copies and fills are made while the
    // clock is stopped, since the grid arrays alone hold 132496 values each.
    a.image = d.image;
    a.unc = d.unc;
    a.footprint.assign(n, 0.0);
    a.regridded.assign(n, 1.0);  // handed over to the outputs by each repair
    a.regridded_unc.assign(n, 1.0);
    a.coverage.assign(n, 1.0);
    state.ResumeTiming();
    do_reinterp_1(&o, &status, &d.frame, &d.rec, &a);
    benchmark::DoNotOptimize(a.out_image.data());
  }
}
BENCHMARK(BM_Repair)->Arg(0)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

// Sets the parameters of both methods, so the caller adds just the bad-pixel limit. The edges are
// those of BenchData, which lets the results fit its 364 x 364 arrays.
RegridOptions regrid_options(int method) {
  RegridOptions o;
  o.interp_method = method;
  o.driz_fac = 0.7f;
  o.alpha = -0.5;
  o.unc_present = 1;
  o.image_x = o.image_y = kGrid;
  for (int k = 0; k <= kGrid; ++k) {
    o.edge_x.push_back(k + 0.5);
    o.edge_y.push_back(k + 0.5);
  }
  return o;
}

// range(0): 2 drizzle, 4 backward cubic convolution; range(1) MAXBADPX.
void BM_RegridKernel(benchmark::State& state) {
  BenchData& d = data();
  RegridOptions o = regrid_options(static_cast<int>(state.range(0)));
  o.max_bad_pixels = static_cast<int>(state.range(1));
  RegridFrame frame{kFrame, kFrame, 0, 0};
  ModuleStatus status{0, 0};
  std::vector<double> bad(d.covg.size());
  for (auto _ : state) {
    state.PauseTiming();
    // The arrays still hold an earlier result, so they are refilled for each pass: drizzle starts
    // from 0, cubic convolution from NaN, and the coverage from 0 in both cases.
    const double fill = o.interp_method == 2 ? 0.0 : std::nan("");
    std::fill(d.out.begin(), d.out.end(), fill);
    std::fill(d.out_unc.begin(), d.out_unc.end(), fill);
    std::fill(d.covg.begin(), d.covg.end(), 0.0);
    state.ResumeTiming();
    if (o.interp_method == 2) {
      do_interp_2(&o, &status, &d.rec, &frame, d.image.data(), d.unc.data(), d.out.data(),
                  d.out_unc.data(), d.covg.data());
    } else {
      do_interp_4_plane2_to_plane1(&o, &status, &d.rec, &frame, d.image.data(), d.unc.data(),
                                   d.out.data(), d.out_unc.data(), d.covg.data(), bad.data());
    }
    benchmark::DoNotOptimize(d.out.data());
  }
}
BENCHMARK(BM_RegridKernel)->Args({2, 0})->Args({4, 0})->Args({4, 1})->Unit(benchmark::kMillisecond);

// range(0): the method (2 or 4), range(1) MAXBADPX; 1 percent rejected.
void BM_MethodRepair(benchmark::State& state) {
  BenchData& d = data();
  TessbackOptions o;
  o.method = static_cast<int>(state.range(0));
  o.max_bad = static_cast<int>(state.range(1));
  o.drizzle_factor = 0.7f;
  o.alpha = -0.5;
  o.regridded_nx = o.regridded_ny = kGrid;
  o.rmask_fatal = 1;
  o.use_unc = 1;
  o.rmask.assign(d.image.size(), 0);
  for (std::size_t k = 0; k < o.rmask.size(); ++k) {
    // The same scatter as in BM_Repair at 10 per 1000, so the 1 percent results of the two
    // benchmarks rest on identical masks.
    if ((k * 7919) % 1000 < 10) o.rmask[k] = 1;
  }
  ModuleStatus status{0, 0};
  TessbackArrays a;
  const std::size_t n = static_cast<std::size_t>(kGrid) * kGrid;
  a.regridded.assign(n, 1.0);
  a.regridded_unc.assign(n, 1.0);
  a.coverage.assign(n, 1.0);
  for (auto _ : state) {
    state.PauseTiming();
    a.image = d.image;
    a.unc = d.unc;
    state.ResumeTiming();
    if (o.method == 2) {
      do_reinterp_2(&o, &status, &d.frame, &d.rec, &a);
    } else {
      do_reinterp_4(&o, &status, &d.frame, &d.rec, &a);
    }
    benchmark::DoNotOptimize(a.out_image.data());
  }
}
BENCHMARK(BM_MethodRepair)
    ->Args({2, 0})
    ->Args({4, 0})
    ->Args({4, 1})
    ->Args({4, 3})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
