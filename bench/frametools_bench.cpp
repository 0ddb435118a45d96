// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <limits>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
