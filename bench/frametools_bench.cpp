// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include "frametools/cellspan/cellspan.h"
#include "pixcore/fits_output_image.h"
#include "synth/fits_frames.h"

// cellspan: the area map and the relative map of a 2048 x 2048 frame with
// a SIP distortion of order 5, in memory. Items are pixels.
namespace cellspan_bench {

char const* kArea[] = {"Area", "", ""};
char const* kRelative[] = {"Relative", "", ""};

void BM_Cellspan(benchmark::State& state) {
  skyweave::synth::FrameDescription frame;
  frame.nx = frame.ny = 2048;
  frame.cdelt1 = -1.2 / 3600.0;
  frame.cdelt2 = 1.2 / 3600.0;
  frame.crota2 = 30.0;
  skyweave::synth::set_frame_sip(frame, 5, 3.0, 0, 17);
  DistCoeff coeff{};
  initdata_byheader(skyweave::synth::frame_header_string(frame).c_str(), &coeff);
  const auto cd = skyweave::synth::frame_cd_matrix(frame);
  pixcore::FitsOutputImage area(kArea, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  pixcore::FitsOutputImage relative(kRelative, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  area.Allocate(2048, 2048);
  relative.Allocate(2048, 2048);
  for (auto _ : state) {
    cellspan::ComputeCellspan(area, coeff, cd.data());
    cellspan::ComputeRelativeCellspan(area, relative, cd.data());
    benchmark::DoNotOptimize(relative.fdata[2048 * 1024]);
  }
  state.SetItemsProcessed(state.iterations() * 2048 * 2048);
}
BENCHMARK(BM_Cellspan)->Unit(benchmark::kMillisecond);

}  // namespace cellspan_bench

BENCHMARK_MAIN();
