// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "frametools/cellspan/cellspan.h"
#include "frametools/dualveil/dualveil.h"
#include "pixcore/fits_output_image.h"
#include "synth/fits_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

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

// dualveil and framesave: the replacement on 2048 x 2048 frames held in
// memory (items are pixels), and whole runs of both programs on 2048 x 2048
// files (the run's processor time and peak memory reported).
namespace placeholder_bench {

constexpr long kSide = 2048;
constexpr long kPixels = kSide * kSide;

void BM_Dualveil(benchmark::State& state) {
  skyweave::synth::SeededRandom random(5);
  std::vector<float> short_pixels(kPixels), repaired(kPixels);
  std::vector<int> detect(kPixels), diff_detect(kPixels);
  std::vector<short> mask(kPixels);
  for (long i = 0; i < kPixels; ++i) {
    short_pixels[i] = static_cast<float>(random.uniform(0.0, 100.0));
    repaired[i] = static_cast<float>(random.uniform(0.0, 1000.0));
    detect[i] = static_cast<int>(random.uniform(-2.0, 4.0));
    diff_detect[i] = static_cast<int>(random.uniform(-2.0, 4.0));
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(dualveil::replace_pixels(short_pixels.data(), detect.data(),
                                                      diff_detect.data(), kPixels, repaired.data(),
                                                      mask.data()));
  }
  state.SetItemsProcessed(state.iterations() * kPixels);
}
BENCHMARK(BM_Dualveil)->Unit(benchmark::kMillisecond);

// The 2048 x 2048 inputs of both programs, written once.
void write_run_files(const skyweave::synth::TempDir& d) {
  skyweave::synth::FrameDescription frame;
  frame.nx = frame.ny = kSide;
  frame.background = 100.0;
  frame.noise_sigma = 5.0;
  skyweave::synth::write_frame(d.file("long.fits"), frame);
  frame.noise_seed = 2;
  skyweave::synth::write_frame(d.file("short.fits"), frame);
  frame.bitpix = 32;
  frame.background = 1.0;
  frame.noise_sigma = 2.0;
  skyweave::synth::write_frame(d.file("det.fits"), frame);
  frame.noise_seed = 3;
  skyweave::synth::write_frame(d.file("diff.fits"), frame);
}

const skyweave::synth::TempDir& run_files() {
  static const skyweave::synth::TempDir dir;
  static const bool written = (write_run_files(dir), true);
  (void)written;
  return dir;
}

void whole_run(benchmark::State& state, const char* program, const std::vector<std::string>& args) {
  const skyweave::synth::TempDir& dir = run_files();
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(program, dir.path(), args);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the run failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

void BM_DualveilRun(benchmark::State& state) {
  whole_run(state, DUALVEIL_PROGRAM,
            {"-i", "long.fits", "-is", "short.fits", "-id", "det.fits", "-idd", "diff.fits", "-of",
             "repaired.fits", "-om", "mask.fits"});
}
void BM_FramesaveRun(benchmark::State& state) {
  whole_run(state, FRAMESAVE_PROGRAM,
            {"-i", "long.fits", "-o", "placeholder.fits", "-m", std::to_string(state.range(0)),
             "-opv", "1"});
}
BENCHMARK(BM_DualveilRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_FramesaveRun)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

}  // namespace placeholder_bench

BENCHMARK_MAIN();
