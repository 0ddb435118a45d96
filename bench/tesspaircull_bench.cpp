// tesspaircull's speed. Kernel: the thinning of one 256 x 256 tile over
// ten in-memory deviation images that all cover it (mostly zeros, a few
// detections and NaN), with MAX_OUTL_IMAGE 1; reported per GRF pixel.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "outliers/tesspaircull/tesspaircull.h"
#include "tests/synth/seeded_random.h"

namespace {

constexpr int kTile = 256, kDepth = 10;

void BM_Kernel(benchmark::State& state) {
  skyweave::synth::SeededRandom rng(23);
  std::vector<GeomFrame> images(kDepth);
  std::vector<TesspaircullHeld> store(kDepth);
  std::vector<TesspaircullHeld*> held;
  std::vector<TesspaircullOverlap> overlaps;
  for (int j = 0; j < kDepth; ++j) {
    images[static_cast<std::size_t>(j)].nx = images[static_cast<std::size_t>(j)].ny = kTile;
    auto& values = store[static_cast<std::size_t>(j)].values;
    for (int i = 0; i < kTile * kTile; ++i) {
      const double u = rng.uniform();
      values.push_back(u < 0.01 ? 6.0f : u < 0.02 ? std::nanf("") : 0.0f);
    }
    store[static_cast<std::size_t>(j)].output = values;
    held.push_back(&store[static_cast<std::size_t>(j)]);
    TesspaircullOverlap o;
    o.image = j;
    o.range = TileImageOverlap{0, 0, kTile - 1, kTile - 1, 0, 0, kTile - 1, kTile - 1};
    overlaps.push_back(o);
  }
  TesspaircullParams params{};
  params.max_outl_image = 1;
  params.max_outl_frac = std::nan("");
  ModuleStatus status{0, 0};
  for (auto _ : state) {
    tesspaircull_thin_tile(&params, images, overlaps, held, &status);
    benchmark::DoNotOptimize(store[0].output.data());
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}
BENCHMARK(BM_Kernel)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
