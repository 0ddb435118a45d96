// do_interp of a 256x256 detection map with 1 % marks (SIP order 3) onto a
// grid of the same scale turned 17 degrees: the corners of the map are
// transformed once and serve the zero and the mark pass.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include "reproject/tesscast/tesscast.h"
#include "support/geometry/frame_box.h"
#include "synth/fits_frames.h"

namespace {

constexpr int kFrame = 256, kGrid = 364;

struct BenchData {
  TwoPlaneRecord rec{};
  std::vector<double> map;
  TwinFrame frame{};
  TwinGrid box;

  BenchData() {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = kFrame;
    skyweave::synth::set_frame_sip(f, 3, 2.0, 4, 5);
    map.assign(static_cast<std::size_t>(kFrame) * kFrame, 0.0);
    for (std::size_t k = 0; k < map.size(); ++k) {
      // 7919 has no factor in common with 100, so the test holds exactly when k is a multiple of
      // 100: pixels 0, 100, 200 and so on, 656 of 65536.
      if ((k * 7919) % 100 == 0) map[k] = 1.0 + static_cast<double>(k % 5);
    }
    skyweave::synth::FrameDescription g;
    g.nx = g.ny = kGrid;
    g.crota2 = 17.0;
    g.form = skyweave::synth::LinearForm::kCdeltCrota;
    const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(g);
    const std::string header = skyweave::synth::frame_header_string(f);
    Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), grid.get());
    // The output box is computed from the transformed frame and so has to follow the set-up of the
    // record. Its size, not kGrid, decides how large the output image is.
    FrameBox b;
    Compute_Int_Image_Size(&rec, kFrame, kFrame, frame_box_rules_tesswarp(), 0, &b);
    box.image_x = b.image_x;
    box.image_y = b.image_y;
    box.offset_x = b.offset_x;
    box.offset_y = b.offset_y;
    frame.naxes[0] = frame.naxes[1] = kFrame;
    frame.naxes[2] = 1;
  }
  ~BenchData() { Release_TwoPlane(&rec); }
};

void BM_DoInterp(benchmark::State& state) {
  static BenchData d;
  std::vector<double> image(static_cast<std::size_t>(d.box.image_x) * d.box.image_y);
  ModuleStatus status{0, 0};
  for (auto _ : state) {
    // Clears the previous result before each pass. The clock keeps running here, so the time
    // includes this fill.
    image.assign(image.size(), 0.0);
    do_interp(&d.box, &status, &d.frame, &d.rec, d.map.data(), image.data());
    benchmark::DoNotOptimize(image.data());
  }
  // Counts the 65536 map pixels per iteration, so the rate does not depend on how large the output
  // box turns out.
  state.counters["input_px_per_s"] = benchmark::Counter(
      static_cast<double>(kFrame) * kFrame, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DoInterp)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
