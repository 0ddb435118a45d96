// The repair of one 256x256 frame (SIP order 3) regridded onto a grid of
// the same scale turned 17 degrees, at 0, 0.1, 1 and 100 percent rejected
// pixels, and the regridding kernel on the same frame and grid.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "interpolation/methods/area_overlap.h"
#include "reproject/tessback/tessback_frame.h"
#include "tests/synth/fits_frames.h"

namespace {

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

BenchData& data() {
  static BenchData d;
  return d;
}

void BM_Method1Kernel(benchmark::State& state) {
  BenchData& d = data();
  Interp1Input in{kFrame, kFrame, 0, d.image.data(), d.unc.data()};
  Interp1Output o{kGrid, kGrid, d.xe.data(), d.ye.data(), d.out.data(), d.out_unc.data(),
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
  for (std::size_t k = 0; k < o.rmask.size(); ++k) {
    if (per_mille >= 1000 || (per_mille > 0 && (k * 7919) % 1000 < static_cast<std::size_t>(per_mille))) {
      o.rmask[k] = 1;
    }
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
    a.footprint.assign(n, 0.0);
    state.ResumeTiming();
    do_reinterp_1(&o, &status, &d.frame, &d.rec, &a);
    benchmark::DoNotOptimize(a.out_image.data());
  }
}
BENCHMARK(BM_Repair)->Arg(0)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
