// Benchmarks of the frame tools' loops over frames held in memory, one
// section a tool.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "frametools/cellmend/cellmend.h"
#include "frametools/cellspan/cellspan.h"
#include "frametools/depthclip/depthclip.h"
#include "frametools/dualveil/dualveil.h"
#include "frametools/flat/flat.h"
#include "frametools/framecalc/framecalc.h"
#include "frametools/glitchscan/glitchscan.h"
#include "frametools/hitcount/hitcount.h"
#include "frametools/hitflag/hitflag.h"
#include "frametools/hitscan/hitscan.h"
#include "pixcore/fits_image.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/masks.h"
#include "pixcore/object.h"
#include "pixcore/pixel_buffer.h"
#include "pixcore/table_output.h"
#include "synth/fits_frames.h"
#include "synth/radiation_hits.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

// Whole runs of a built program in `dir`: the child's processor time (apart
// from the wall time a loaded machine stretches), its peak memory and the
// bytes it wrote.
void whole_runs(benchmark::State& state, const std::string& program, const std::string& dir,
                const std::vector<std::string>& args) {
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(program, dir, args);
    if (cost.exit_status != 0) state.SkipWithError("the run failed");
    cpu += cost.cpu_seconds;
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
  state.counters["written_MB"] = static_cast<double>(cost.written_bytes) / 1e6;
}

}  // namespace

// ---- framecalc ----
// BM_FramecalcWord/<word>: one word's loop over in-memory 2048 x 2048
// frames (items are pixels). BM_FramecalcRun: the whole run of mul over
// 100 pairs of 512 x 512 frames from files; BM_FramecalcAstropyLoop: the
// same work as an astropy read-multiply-write loop, timed beside it.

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

// ---- framecalc ----
// BM_FramecalcWord/<word>: one word's loop over in-memory 2048 x 2048
// frames (items are pixels). BM_FramecalcRun: the whole run of mul over
// 100 pairs of 512 x 512 frames from files; BM_FramecalcAstropyLoop: the
// same work as an astropy read-multiply-write loop, timed beside it.
std::vector<float> framecalc_pixels(size_t n, std::uint64_t seed) {
  std::vector<float> v(n);
  skyweave::synth::SeededRandom random(seed);
  for (float& x : v) x = static_cast<float>(random.uniform(0.5, 100.0));
  return v;
}

void framecalc_word(benchmark::State& state, framecalc::Word word) {
  constexpr size_t kPixels = size_t{2048} * 2048;
  static const std::vector<float> a = framecalc_pixels(kPixels, 1), b = framecalc_pixels(kPixels, 2);
  std::vector<float> out(kPixels);
  for (auto _ : state) {
    switch (framecalc::group_of(word)) {
      case framecalc::Group::kTwoOperands:
        framecalc::apply_two(word, a.data(), b.data(), out.data(), kPixels);
        break;
      case framecalc::Group::kOneOperand:
        framecalc::apply_one(word, a.data(), out.data(), kPixels);
        break;
      case framecalc::Group::kWithConstant:
        framecalc::apply_constant(word, a.data(), 1.0 / 3.0, out.data(), kPixels);
        break;
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kPixels));
}

const bool framecalc_words_registered = [] {
  for (const framecalc::WordName& w : framecalc::words()) {
    benchmark::RegisterBenchmark((std::string("BM_FramecalcWord/") + w.name).c_str(),
                                 framecalc_word, w.word)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// 100 pairs of 512 x 512 float frames and their lists, written once.
struct FramecalcPairs {
  skyweave::synth::TempDir dir;
  FramecalcPairs() {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 512;
    std::vector<std::string> a, b, out;
    for (int k = 0; k < 100; ++k) {
      const std::string n = std::to_string(k);
      skyweave::synth::write_float_image(dir.file("a" + n + ".fits"), f,
                                         framecalc_pixels(512 * 512, 10 + k));
      skyweave::synth::write_float_image(dir.file("b" + n + ".fits"), f,
                                         framecalc_pixels(512 * 512, 200 + k));
      a.push_back("a" + n + ".fits");
      b.push_back("b" + n + ".fits");
      out.push_back("o" + n + ".fits");
    }
    skyweave::synth::write_list_file(dir.file("a.lst"), a);
    skyweave::synth::write_list_file(dir.file("b.lst"), b);
    skyweave::synth::write_list_file(dir.file("o.lst"), out);
  }
};

void framecalc_run(benchmark::State& state, const std::string& program,
                   const std::vector<std::string>& args) {
  static FramecalcPairs pairs;
  whole_runs(state, program, pairs.dir.path(), args);
}

void BM_FramecalcRun(benchmark::State& state) {
  framecalc_run(state, FRAMECALC_PROGRAM,
                {"-il", "a.lst", "-il2", "b.lst", "-ol", "o.lst", "-op", "mul"});
}
BENCHMARK(BM_FramecalcRun)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FramecalcAstropyLoop(benchmark::State& state) {
  framecalc_run(state, "/usr/bin/python3", {FRAMECALC_ASTROPY_LOOP, "a.lst", "b.lst", "o.lst"});
}
BENCHMARK(BM_FramecalcAstropyLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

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

// ---- flat ----
// BM_FlatMedian, BM_FlatTrim: each pixel's rule with uncertainty and
// coverage over 20 in-memory frames of 1024 x 1024 with 1 % NaN.
// BM_FlatRun/0: the whole run from files (the flat, its uncertainty and
// coverage); /1: the same with 20 frames of the image list corrected and
// written. Peak memory is reported.

namespace {

constexpr int kFlatFrames = 20;
constexpr size_t kFlatPixels = size_t{1024} * 1024;

std::vector<float> flat_frame(std::uint64_t seed) {
  std::vector<float> v(kFlatPixels);
  skyweave::synth::SeededRandom random(seed);
  for (float& x : v) {
    x = random.uniform() < 0.01 ? std::numeric_limits<float>::quiet_NaN()
                                : static_cast<float>(1000.0 + 10.0 * random.gaussian());
  }
  return v;
}

const std::vector<std::vector<float>>& flat_stack() {
  static const std::vector<std::vector<float>> stack = [] {
    std::vector<std::vector<float>> s;
    for (int k = 0; k < kFlatFrames; ++k) s.push_back(flat_frame(500 + k));
    return s;
  }();
  return stack;
}

void flat_rule(benchmark::State& state, const flat::StackRule& rule) {
  std::vector<const float*> planes;
  for (const std::vector<float>& plane : flat_stack()) planes.push_back(plane.data());
  std::vector<float> work(kFlatFrames), value(kFlatPixels), uncertainty(kFlatPixels);
  std::vector<int> coverage(kFlatPixels);
  for (auto _ : state) {
    flat::stack_pixels(planes, kFlatPixels, rule, work.data(), value.data(), uncertainty.data(),
                       coverage.data());
    benchmark::DoNotOptimize(value.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(kFlatPixels));
}

void BM_FlatMedian(benchmark::State& state) { flat_rule(state, flat::StackRule{}); }
BENCHMARK(BM_FlatMedian)->Unit(benchmark::kMillisecond);

void BM_FlatTrim(benchmark::State& state) {
  flat::StackRule rule;
  rule.median = false;
  rule.top = rule.bottom = 0.25;
  flat_rule(state, rule);
}
BENCHMARK(BM_FlatTrim)->Unit(benchmark::kMillisecond);

// The stack's frames and 20 frames to correct, written once.
struct FlatFiles {
  skyweave::synth::TempDir dir;
  FlatFiles() {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 1024;
    std::vector<std::string> median, images, out;
    for (int k = 0; k < kFlatFrames; ++k) {
      const std::string n = std::to_string(k);
      skyweave::synth::write_float_image(dir.file("m" + n + ".fits"), f, flat_stack()[k]);
      skyweave::synth::write_float_image(dir.file("i" + n + ".fits"), f, flat_frame(900 + k));
      median.push_back("m" + n + ".fits");
      images.push_back("i" + n + ".fits");
      out.push_back("c" + n + ".fits");
    }
    skyweave::synth::write_list_file(dir.file("median.lst"), median);
    skyweave::synth::write_list_file(dir.file("images.lst"), images);
    skyweave::synth::write_list_file(dir.file("out.lst"), out);
  }
};

void BM_FlatRun(benchmark::State& state) {
  static FlatFiles files;
  std::vector<std::string> args = {"-im",  "median.lst", "-ff",  "flat.fits",
                                   "-ffu", "unc.fits",   "-ffc", "cov.fits"};
  if (state.range(0) == 1) args.insert(args.end(), {"-i", "images.lst", "-o", "out.lst"});
  whole_runs(state, FLAT_PROGRAM, files.dir.path(), args);
}
BENCHMARK(BM_FlatRun)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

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

void BM_DualveilRun(benchmark::State& state) {
  whole_runs(state, DUALVEIL_PROGRAM, run_files().path(),
            {"-i", "long.fits", "-is", "short.fits", "-id", "det.fits", "-idd", "diff.fits", "-of",
             "repaired.fits", "-om", "mask.fits"});
}
void BM_FramesaveRun(benchmark::State& state) {
  whole_runs(state, FRAMESAVE_PROGRAM, run_files().path(),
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
