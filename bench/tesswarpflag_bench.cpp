// do_interp_mask of a 256x256 bit mask with 1 % flagged pixels (SIP order
// 3) onto a grid 1.7 times finer turned 17 degrees: only the flagged
// pixels' corners are transformed.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "reproject/common/twin_front.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "synth/fits_frames.h"

namespace {

// Times do_interp_mask on one prepared scene. The fixture builds the mask, the plane-to-plane
// record and the output box once, and the loop then only clears the output image and maps the mask
// into it. The record must be set up before the box, which is computed from it.
constexpr int kFrame = 256, kGrid = 560;

struct BenchData {
  TwoPlaneRecord rec{};
  std::vector<std::int16_t> mask;
  TwinFrame frame{};
  TwinGrid box;

  BenchData() {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = kFrame;
    skyweave::synth::set_frame_sip(f, 3, 2.0, 4, 5);
    mask.assign(static_cast<std::size_t>(kFrame) * kFrame, 0);
    for (std::size_t k = 0; k < mask.size(); ++k) {
      // 7919 shares no factor with 100, so this flags exactly the multiples of 100, 656 of the
      // 65536 pixels. Those k leave 0, 4, 8 or 12 modulo 16, so only these bits occur: k = 300
      // sets bit 12, the value 4096.
      if ((k * 7919) % 100 == 0) mask[k] = static_cast<std::int16_t>(1 << (k % 16));
    }
    skyweave::synth::FrameDescription g;
    g.nx = g.ny = kGrid;
    // At this scale 256 pixels become 435.2, and turned 17 degrees they span about 543, which
    // still fits the grid's 560.
    g.cdelt1 = f.cdelt1 / 1.7;
    g.cdelt2 = f.cdelt2 / 1.7;
    g.crota2 = 17.0;
    g.form = skyweave::synth::LinearForm::kCdeltCrota;
    const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(g);
    const std::string header = skyweave::synth::frame_header_string(f);
    Initialize_TwoPlane_FirstDistort(&rec, header.c_str(), grid.get());
    FrameBox b;
    Compute_Int_Image_Size(&rec, kFrame, kFrame, twin_box_rules(Twin::kTesswarpflag), 0, &b);
    box.image_x = b.image_x;
    box.image_y = b.image_y;
    box.offset_x = b.offset_x;
    box.offset_y = b.offset_y;
    frame.naxes[0] = frame.naxes[1] = kFrame;
    frame.naxes[2] = 1;
  }
  ~BenchData() { Release_TwoPlane(&rec); }
};

void BM_DoInterpMask(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count.
  static BenchData d;
  std::vector<std::int16_t> image(static_cast<std::size_t>(d.box.image_x) * d.box.image_y);
  ModuleStatus status{0, 0};
  for (auto _ : state) {
    image.assign(image.size(), 0);
    do_interp_mask(&d.box, &status, &d.frame, &d.rec, d.mask.data(), image.data());
    benchmark::DoNotOptimize(image.data());
  }
  state.counters["input_px_per_s"] = benchmark::Counter(
      static_cast<double>(kFrame) * kFrame, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_DoInterpMask)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
