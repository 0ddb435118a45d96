// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <vector>

#include "frametools/glitchscan/glitchscan.h"
#include "frametools/hitcount/hitcount.h"
#include "pixcore/fits_image.h"
#include "pixcore/pixel_buffer.h"
#include "synth/seeded_random.h"

namespace {

// ------------------------------------------------------------- hitcount

// BM_HitcountPasses: hitcount's passes over 100 masks of 1024 x 1024 with
// 5 requested bits (7 passes a frame, the label map cleared once a pass),
// 1 % of the pixels flagged in groups of 1 to 20 pixels, each group in
// one of the bits. Ten different masks are each scanned ten times; items
// are frames.
constexpr int kMaskSize = 1024;
constexpr int kDistinctMasks = 10;

std::unique_ptr<pixcore::FitsInputImage> hit_mask(std::uint64_t seed) {
  auto mask = std::make_unique<pixcore::FitsInputImage>("memory.fits", pixcore::kPixelShort,
                                                        pixcore::kRequired);
  mask->Allocate(kMaskSize, kMaskSize);
  skyweave::synth::SeededRandom random(seed);
  const long target = kMaskSize * kMaskSize / 100;
  long flagged = 0;
  while (flagged < target) {
    const int size = 1 + static_cast<int>(random.uniform(0, 20));
    const short bit = static_cast<short>(1 << (2 * static_cast<int>(random.uniform(0, 5))));
    int x = static_cast<int>(random.uniform(0, kMaskSize));
    int y = static_cast<int>(random.uniform(0, kMaskSize));
    for (int k = 0; k < size; ++k) {  // a random walk of `size` steps
      mask->sdata[static_cast<size_t>(y) * kMaskSize + x] |= bit;
      if (random.uniform() < 0.5) x = (x + 1) % kMaskSize;
      else y = (y + 1) % kMaskSize;
    }
    flagged += size;
  }
  return mask;
}

void BM_HitcountPasses(benchmark::State& state) {
  std::vector<std::unique_ptr<pixcore::FitsInputImage>> masks;
  for (int k = 0; k < kDistinctMasks; ++k) masks.push_back(hit_mask(1000 + k));
  const short pattern = 1 | 4 | 16 | 64 | 256;
  const hitcount::RequestedBits bits = hitcount::requested_bits(pattern);
  pixcore::TableOutputList per_frame(static_cast<char const**>(nullptr), pixcore::kOptionalQuiet,
                                     bits.n + 3, 0);
  for (auto _ : state) {
    hitcount::simple_node stats(bits.n + 2);
    const hitcount::FrameRun run{per_frame, stats, bits, pattern, 100};
    for (int k = 0; k < 100; ++k) hitcount::Hitscans(masks[k % kDistinctMasks].get(), run, 100.0, k);
    benchmark::DoNotOptimize(stats.n_bits);
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_HitcountPasses)->Unit(benchmark::kMillisecond);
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
