// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "frametools/cellmend/cellmend.h"
#include "frametools/depthclip/depthclip.h"
#include "frametools/glitchscan/glitchscan.h"
#include "synth/seeded_random.h"

namespace {

// ---- glitchscan ----

// 2048 x 2048 values of N(100, 1), of which `nan_percent` are NaN.
std::vector<float> glitch_frame(int nan_percent) {
  skyweave::synth::SeededRandom random(11);
  std::vector<float> v(2048 * 2048);
  for (float& f : v) {
    f = random.uniform() * 100 < nan_percent ? std::numeric_limits<float>::quiet_NaN()
                                             : static_cast<float>(100 + random.gaussian());
  }
  return v;
}

// BM_GlitchEstimate/<NaN percent>: the background estimate of 2048^2.
void BM_GlitchEstimate(benchmark::State& state) {
  const std::vector<float> v = glitch_frame(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    double mean = 0, sigma = 0;
    glitchscan::GetBetterThreshold(v.data(), static_cast<int>(v.size()), &mean, &sigma);
    benchmark::DoNotOptimize(mean);
    benchmark::DoNotOptimize(sigma);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_GlitchEstimate)->Arg(0)->Arg(60)->Unit(benchmark::kMillisecond);

// BM_GlitchDetectors: both detectors over 2048^2 (columns, then channel
// mode on every row).
void BM_GlitchDetectors(benchmark::State& state) {
  const std::vector<float> v = glitch_frame(0);
  std::vector<short> mask(v.size(), 0);
  std::vector<int> candidate(2048, 1);
  for (auto _ : state) {
    int n = glitchscan::flag_pulled_columns(v.data(), 2048, 2048, 97.0, 1024, 1, mask.data());
    n += glitchscan::flag_bleeding_rows(v.data(), 2048, 2048, candidate.data(), 102.0, 110.0, true,
                                        409, 2, mask.data());
    benchmark::DoNotOptimize(n);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(v.size()));
}
BENCHMARK(BM_GlitchDetectors)->Unit(benchmark::kMillisecond);

// ---- cellmend ----

// A 1024 x 1024 frame of N(100, 10) with its bad-pixel flags.
struct MendFrame {
  std::vector<float> px = std::vector<float>(1024 * 1024);
  std::vector<unsigned char> bad = std::vector<unsigned char>(1024 * 1024, 0);
  std::vector<float> out = std::vector<float>(1024 * 1024);
  MendFrame() {
    skyweave::synth::SeededRandom random(13);
    for (float& f : px) f = static_cast<float>(100 + 10 * random.gaussian());
  }
  void run(cellmend::Mode mode) {
    cellmend::RingFrame f;
    f.pixels = px.data();
    f.bad = bad.data();
    f.nx = f.ny = 1024;
    cellmend::replace_bad_pixels(f, mode, 8, out.data());
  }
};

// BM_CellmendScattered/<mode>: 1 % of the pixels bad, scattered; items
// are input pixels.
void BM_CellmendScattered(benchmark::State& state) {
  MendFrame f;
  skyweave::synth::SeededRandom random(21);
  for (unsigned char& b : f.bad) b = random.uniform() < 0.01;
  const auto mode = static_cast<cellmend::Mode>(state.range(0));
  for (auto _ : state) f.run(mode);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(f.px.size()));
}
BENCHMARK(BM_CellmendScattered)
    ->ArgName("mode")
    ->Arg(static_cast<int>(cellmend::Mode::kMean))
    ->Arg(static_cast<int>(cellmend::Mode::kMedian))
    ->Arg(static_cast<int>(cellmend::Mode::kRandom))
    ->Unit(benchmark::kMillisecond);

// BM_CellmendBlock: a 200 x 200 bad block, median mode.
void BM_CellmendBlock(benchmark::State& state) {
  MendFrame f;
  for (int y = 400; y < 600; ++y) {
    for (int x = 400; x < 600; ++x) f.bad[static_cast<size_t>(y) * 1024 + x] = 1;
  }
  for (auto _ : state) f.run(cellmend::Mode::kMedian);
}
BENCHMARK(BM_CellmendBlock)->Unit(benchmark::kMillisecond);

// BM_CellmendAllBad: every pixel bad (mean mode): none has a usable ring.
void BM_CellmendAllBad(benchmark::State& state) {
  MendFrame f;
  std::fill(f.bad.begin(), f.bad.end(), 1);
  for (auto _ : state) f.run(cellmend::Mode::kMean);
}
BENCHMARK(BM_CellmendAllBad)->Unit(benchmark::kMillisecond);

// ---- depthclip ----

// BM_Depthclip: the clean-up of a 4096 x 4096 coverage map; items are pixels.
void BM_Depthclip(benchmark::State& state) {
  skyweave::synth::SeededRandom random(31);
  std::vector<float> in(4096 * 4096), out(in.size());
  for (float& v : in) v = static_cast<float>(0.7 + 0.35 * random.uniform());
  for (auto _ : state) {
    depthclip::clip_coverage(in.data(), 4096, 4096, 0.95, 0.8333333, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(in.size()));
}
BENCHMARK(BM_Depthclip)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
