// noisegauge's computation on an in-memory plane: FillGrid, BiLinearInterp,
// EdgeExtrapolate and ComputeSNR over 2048 x 2048 pixels in 32 x 32 boxes
// (the model instead of the grid for type 4), in pixels per second; and the
// m log m Sn against the m^2 definition on one box of 1024 values.
#include <benchmark/benchmark.h>

#include <vector>

#include "background/noisegauge/noisegauge_grid.h"
#include "background/noisegauge/noisegauge_sn_definition.h"
#include "synth/seeded_random.h"

namespace {

// Times the noise and signal-to-noise steps on a synthetic plane, then two ways of computing Sn.
// BM_NoisegaugePlane fills the noise array either from the model or from a box grid that is
// interpolated and extrapolated in place, and passes it to ComputeSNR. BM_SnFast and
// BM_SnDefinition draw the same 1024 seeded values from sn_box(), so their times can be compared.
constexpr int kSide = 2048;
constexpr int kBox = 32;

const std::vector<double>& noise_plane() {
  static const std::vector<double> plane = [] {
    skyweave::synth::SeededRandom random(2048);
    std::vector<double> p(static_cast<std::size_t>(kSide) * kSide);
    for (double& v : p) v = 500.0 + 5.0 * random.gaussian();
    return p;
  }();
  return plane;
}

// state.range(0): denominator type 1-4; state.range(1): trim in percent.
void BM_NoisegaugePlane(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const float trim = static_cast<float>(state.range(1)) / 100.0f;
  const NoisegaugeEstimator estimators[] = {calculateSigma, calculateDataScale, calculateGaussDev};
  const std::vector<double>& source = noise_plane();
  const long count = static_cast<long>(source.size());
  std::vector<double> plane(source.size());
  std::vector<double> noise(source.size());
  std::vector<double> read_noise(source.size(), 10.0);
  // One entry per box: 2048 / 32 = 64 boxes a side, 4096 in all.
  std::vector<int> bad((kSide / kBox) * (kSide / kBox));
  const double gains[4] = {5, 5, 5, 5};
  for (auto _ : state) {
    // Starts each pass from the same pixels, whatever the previous one left in the working copy.
    // The copy is part of the measured time.
    plane = source;
    if (type == 4) {
      calculateModel(plane.data(), noise.data(), count, gains, read_noise.data(), 20.0);
    } else {
      // Types 1 to 3 select estimators[0] to estimators[2]; type 4 has no entry there and must
      // take the other branch.
      FillGrid(plane.data(), kSide, kSide, noise.data(), kBox, kBox, bad.data(),
               estimators[type - 1], 0, trim);
      BiLinearInterp(noise.data(), kSide, kSide, kBox, kBox, 0);
      EdgeExtrapolate(noise.data(), kSide, kSide, kBox, kBox, 0);
    }
    ComputeSNR(plane.data(), noise.data(), count);
    benchmark::DoNotOptimize(plane.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// Eight cases, with trim 1.0 and 0.8 for each type. Trim reaches only FillGrid, so the two type 4
// cases do the same work.
BENCHMARK(BM_NoisegaugePlane)
    ->ArgsProduct({{1, 2, 3, 4}, {100, 80}})
    ->Unit(benchmark::kMillisecond);

std::vector<double> sn_box() {
  skyweave::synth::SeededRandom random(1024);
  std::vector<double> x(1024);
  for (double& v : x) v = 5.0 * random.gaussian();
  return x;
}

void BM_SnFast(benchmark::State& state) {
  const std::vector<double> box = sn_box();
  std::vector<double> sample(box.size());
  for (auto _ : state) {
    // The estimator gets a writable pointer, so it works on a fresh copy of the box; this timing
    // therefore includes copying 1024 values, which BM_SnDefinition does not do.
    sample = box;
    int bad = 0;
    benchmark::DoNotOptimize(
        calculateDataScale(sample.data(), static_cast<int>(sample.size()), &bad));
  }
}
BENCHMARK(BM_SnFast)->Unit(benchmark::kMicrosecond);

void BM_SnDefinition(benchmark::State& state) {
  const std::vector<double> box = sn_box();
  for (auto _ : state) benchmark::DoNotOptimize(noisegauge_reference::sn_by_definition(box));
}
BENCHMARK(BM_SnDefinition)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
