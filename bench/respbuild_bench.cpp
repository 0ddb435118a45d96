// respbuild's speed. BM_AnnealFit: the annealing fit of a 5 x 5 box of a
// noisy Gaussian star (flux 1e5, sigma 1.06 px, noise 2), from the start
// values the stamp fit takes; the counter `evaluations` is the number of
// cost evaluations per fit.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "pointsource/respbuild/respbuild.h"
#include "synth/fits_frames.h"

namespace {

std::vector<float> noisy_box() {
  skyweave::synth::FrameDescription f;
  f.nx = f.ny = 5;
  f.noise_sigma = 2.0;
  f.noise_seed = 3;
  f.stars = {{3.0 + 0.2, 3.0 - 0.15, 1.0e5, 1.06}};
  const std::vector<double> pixels = skyweave::synth::frame_pixels(f);
  return std::vector<float>(pixels.begin(), pixels.end());
}

void BM_AnnealFit(benchmark::State& state) {
  const std::vector<float> box = noisy_box();
  float flux0 = 0.0f;
  for (float v : box) flux0 += v;
  const float m = std::pow(box[12], 4.0f) / (box[11] * box[13] * box[7] * box[17]);
  const float s20 = 2.0f / std::log(std::fabs(m));
  long evaluations = 0;
  for (auto _ : state) {
    float x = 2.5f, y = 2.5f, s2 = s20, flux = flux0, chi2 = 0.0f;
    respbuild::AnnealFit(box.data(), 5, 5, &x, &y, &s2, &flux, 5, &chi2, &evaluations);
    benchmark::DoNotOptimize(chi2);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_AnnealFit)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
