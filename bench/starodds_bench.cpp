// starodds' speed: BM_Statistic/<kind>/<kernel> runs the statistic of a
// 2048 x 2048 image of N(0, 1) with a Gaussian kernel of 11, 25 or 51
// pixels a side: kind 0 the internal statistic, 1 the external one with
// option 1, 2 with option 2. Items are window elements (nx * ny * kx * ky),
// so the time per item is the time per multiply-add of a window.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/masks.h"
#include "pointsource/starodds/starodds.h"

namespace {

constexpr int kSize = 2048;
char const* kNoNames[] = {"", "", ""};

struct Field {
  pixcore::FloatInputImage input{kNoNames, pixcore::kRequired};
  pixcore::FitsOutputImage map{kNoNames, pixcore::kPixelFloat, pixcore::kRequired};
  pixcore::SigmaMask weights{kNoNames, pixcore::kRequired};

  Field() {
    input.Allocate(kSize, kSize);
    map.Allocate(kSize, kSize);
    weights.Allocate(kSize, kSize);
    std::mt19937 random(3);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    for (int i = 0; i < kSize * kSize; ++i) {
      input.fdata[i] = noise(random);
      weights.fdata[i] = 1.0f;
    }
  }
};

void BM_Statistic(benchmark::State& state) {
  static Field field;
  const int kind = static_cast<int>(state.range(0)), k = static_cast<int>(state.range(1));
  starodds::PRF kernel(kNoNames, kNoNames, kNoNames, kNoNames, kNoNames, pixcore::kRequired);
  kernel.Allocate(k, k);
  for (int j = 0; j < k; ++j) {
    for (int i = 0; i < k; ++i) {
      const double r2 = (i - k / 2) * (i - k / 2) + (j - k / 2) * (j - k / 2);
      kernel.fdata[j * k + i] = static_cast<float>(std::exp(-r2 / (k * k / 8.0)));
    }
  }
  for (auto _ : state) {
    for (int i = 0; i < kSize * kSize; ++i) field.map.fdata[i] = 0.0f;
    if (kind == 0) {
      starodds::ComputeProbability(field.input, field.map, kernel, 1.0);
    } else {
      starodds::ComputeProbability(field.input, field.map, kernel, field.weights, kind);
    }
    benchmark::DoNotOptimize(field.map.fdata);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kSize) * kSize * k * k);
}

BENCHMARK(BM_Statistic)
    ->ArgsProduct({{0, 1, 2}, {11, 25, 51}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
