// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "frametools/hitcount/hitcount.h"
#include "frametools/hitflag/hitflag.h"
#include "frametools/hitscan/hitscan.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/object.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/table_output.h"
#include "synth/radiation_hits.h"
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

// -------------------------------------------------------------- hitscan

// BM_HitscanDetect/0: thresholds, segmentation and tests of a 2048 x 2048
// frame of unit noise with 10^4 injected hits of 6-40 sigma (the default
// image_input run). BM_HitscanDetect/1: a signal-to-noise frame of unit
// noise segmented at T_s = 1 (about 457,000 groups). The parameters come
// from the command line the run sees.
constexpr int kFrameSize = 2048;

void BM_HitscanDetect(benchmark::State& state) {
  const bool snr = state.range(0) == 1;
  std::vector<double> pixels(static_cast<size_t>(kFrameSize) * kFrameSize);
  skyweave::synth::SeededRandom random(17);
  for (double& v : pixels) v = random.gaussian();
  if (!snr) {
    skyweave::synth::RadiationHitSpec spec;
    spec.count = 10000;
    spec.seed = 18;
    skyweave::synth::add_radiation_hits(pixels, kFrameSize, kFrameSize, spec);
  }
  pixcore::FitsInputImage image("memory.fits", pixcore::kPixelFloat, pixcore::kRequired);
  image.Allocate(kFrameSize, kFrameSize);
  for (size_t i = 0; i < pixels.size(); ++i) image.fdata[i] = static_cast<float>(pixels[i]);
  pixcore::OutputMask mask("memory_mask.fits", pixcore::kRequired);
  mask.Allocate(kFrameSize, kFrameSize);
  mask.mask_value = 1;
  static char const* words[] = {"hitscan", "-tyi", "snr_input", "-segthr", "1"};
  pixcore::object::Argc = snr ? 5 : 1;
  pixcore::object::Argv = const_cast<char**>(words);
  for (auto _ : state) hitscan::Hitscans(image, mask);
  pixcore::object::Argc = 0;
  pixcore::object::Argv = nullptr;
  state.SetItemsProcessed(state.iterations() * kFrameSize * kFrameSize);
}
BENCHMARK(BM_HitscanDetect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// -------------------------------------------------------------- hitflag

// BM_HitflagGroups: a 2048 x 2048 mask with 10^5 isolated flagged pixels
// and 10^3 groups of 10-100 pixels (random walks), both tables filled in
// memory; items are groups.
void BM_HitflagGroups(benchmark::State& state) {
  pixcore::InputMask mask("memory_mask.fits", pixcore::kRequired);
  mask.Allocate(kFrameSize, kFrameSize);
  mask.mask_value = 1;
  pixcore::FitsInputImage image("memory.fits", pixcore::kPixelFloat, pixcore::kRequired);
  image.Allocate(kFrameSize, kFrameSize);
  skyweave::synth::SeededRandom random(23);
  for (int i = 0; i < kFrameSize * kFrameSize; ++i) image.fdata[i] = static_cast<float>(random.uniform());
  auto at = [&](int x, int y) -> short& { return mask.sdata[static_cast<size_t>(y) * kFrameSize + x]; };
  for (int g = 0; g < 1000; ++g) {
    int x = static_cast<int>(random.uniform(0, kFrameSize)), y = static_cast<int>(random.uniform(0, kFrameSize));
    for (int k = 0, n = 10 + static_cast<int>(random.uniform(0, 91)); k < n; ++k) {
      at(x, y) = 1;
      if (random.uniform() < 0.5) x = (x + 1) % kFrameSize;
      else y = (y + 1) % kFrameSize;
    }
  }
  for (int placed = 0; placed < 100000;) {  // isolated: no flagged pixel in the 3 x 3 block
    const int x = 1 + static_cast<int>(random.uniform(0, kFrameSize - 2));
    const int y = 1 + static_cast<int>(random.uniform(0, kFrameSize - 2));
    bool free = true;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx) free = free && at(x + dx, y + dy) == 0;
    if (!free) continue;
    at(x, y) = 1;
    ++placed;
  }
  char const* detection_columns[] = {"srcid", "x", "y", "flux"};
  char const* complete_columns[] = {"pixid", "srcid", "x", "y", "flux"};
  pixcore::TableOutputList table("memory.tbl", pixcore::kOptionalQuiet, 4, detection_columns, "irrr", 0);
  pixcore::TableOutputList complete("memory_complete.tbl", pixcore::kOptionalQuiet, 5,
                                    complete_columns, "iiiii", 0);
  int groups = 0;
  for (auto _ : state) {
    hitflag::node detections;
    groups = hitflag::Hitscans(mask, image, detections, complete);
    detections.CreateDetectionTable(table);
  }
  state.SetItemsProcessed(state.iterations() * groups);
}
BENCHMARK(BM_HitflagGroups)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
