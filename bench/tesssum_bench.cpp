// tesssum's speed. Kernel: accumulation and finalisation of one 512 x 512
// tile at depth 10 from in-memory windows, plain and with every weight and
// the standard uncertainty, in samples per second. Whole run: the program
// on 160 regridded 512 x 512 frames over a 2048 x 2048 grid (depth about
// 10, cached in $TMPDIR between runs) with -u -uu -c, one tile and tiles of
// 500 pixels; reported with the bytes the run read relative to the bytes of
// its frame, uncertainty and coverage files, and its peak memory.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "coadd/tesssum/tesssum_kernel.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

// The windows are exactly as large as the tile, so this number is also their stride and, less one,
// their last column and row.
constexpr int kTile = 512;
constexpr int kDepth = 10;

// Holds kDepth windows, stored row by row. The fixed seed gives the plain and the weighted case
// the same pixels.
struct KernelData {
  std::vector<std::vector<float>> values, uncs, covs;
  KernelData() {
    skyweave::synth::SeededRandom rng(5);
    for (int f = 0; f < kDepth; ++f) {
      std::vector<float> v(kTile * kTile), s(kTile * kTile), c(kTile * kTile);
      for (int i = 0; i < kTile * kTile; ++i) {
        v[i] = static_cast<float>(1000.0 + 2.0 * rng.gaussian());
        s[i] = static_cast<float>(1.5 + rng.uniform());
        // The first column of each window has half coverage: i % 512 is 0 at i = 0, 512, 1024 and
        // so on, which makes 512 of the 262144 pixels.
        c[i] = i % kTile == 0 ? 0.5f : 1.0f;
      }
      values.push_back(v);
      uncs.push_back(s);
      covs.push_back(c);
    }
  }
};

// Built on the first call, which kernel() makes ahead of its timed loop, and then shared read-only
// by both cases.
const KernelData& kernel_data() {
  static const KernelData data;
  return data;
}

void kernel(benchmark::State& state, bool weighted) {
  const KernelData& d = kernel_data();
  CoaddSettings settings;
  // One switch sets all four flags. It must agree with the window pointers below, which are null
  // in the plain case.
  settings.use_unc = settings.time_weight = settings.std_unc = settings.unc_given = weighted;
  TileImageOverlap o;
  // Last indices are inclusive, 511 for 512 pixels; the first ones keep the defaults of
  // TileImageOverlap.
  o.tile_col1 = o.tile_row1 = o.image_col1 = o.image_row1 = kTile - 1;
  CoaddTile tile;
  // Declared outside the loop so that later iterations can reuse their storage.
  std::vector<float> out, scratch;
  for (auto _ : state) {
    tile.reset(kTile, kTile, settings);
    for (int f = 0; f < kDepth; ++f) {
      CoaddWindow w;
      w.values = d.values[f].data();
      w.uncs = weighted ? d.uncs[f].data() : nullptr;
      w.covs = weighted ? d.covs[f].data() : nullptr;
      w.stride = kTile;
      // Times run from 10 to 19, so that time weighting does not see ten equal frames.
      w.integ_time = 10.0 + f;
      tile.add(w, o);
    }
    for (CoaddProduct p :
         {CoaddProduct::kImage, CoaddProduct::kCoverage, CoaddProduct::kUncertainty,
          CoaddProduct::kStdUncertainty, CoaddProduct::kExpCoverage}) {
      // The plain case asks for image and coverage only; the other three products go with the
      // settings it leaves off.
      if (!weighted && p != CoaddProduct::kImage && p != CoaddProduct::kCoverage) continue;
      tile.product(p, &out);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::DoNotOptimize(tile.coverage_stats(&scratch));
  }
  // One item is one input sample: 10 x 512 x 512 = 2621440 per iteration.
  state.SetItemsProcessed(state.iterations() * kDepth * kTile * kTile);
}

void BM_KernelPlain(benchmark::State& state) { kernel(state, false); }
void BM_KernelAllWeights(benchmark::State& state) { kernel(state, true); }
BENCHMARK(BM_KernelPlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KernelAllWeights)->Unit(benchmark::kMillisecond);

// Sums the sizes of the files in the three lists; a name that stat cannot resolve adds nothing.
long long input_bytes(const skyweave::synth::RegriddedSet& set) {
  long long total = 0;
  for (const auto* names : {&set.frames, &set.uncs, &set.covs}) {
    for (const std::string& n : *names) {
      struct stat st {};
      if (stat(n.c_str(), &st) == 0) total += st.st_size;
    }
  }
  return total;
}

void whole_run(benchmark::State& state, int tile) {
  // Static, so both whole-run cases share one set, and making or loading it stays outside the
  // timed loop.
  static const skyweave::synth::RegriddedSet set =
      skyweave::synth::cached_regridded_set(skyweave::synth::RegriddedSetSpec{});
  skyweave::synth::TempDir out;
  std::vector<std::string> args = {
      "-f",  set.grf, "-g",  set.geometry, "-u",  set.unc_list, "-uu", "-c", set.cov_list,
      "-to", "t.tbl", "-ti", "t.map",      "-tu", "u.lst",      "-o",  "sum"};
  // A tile of 0 leaves out -tx and -ty, which is the one-tile case.
  if (tile > 0) {
    for (const char* axis : {"-tx", "-ty"}) {
      args.push_back(axis);
      args.push_back(std::to_string(tile));
    }
  }
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    // CPU time is summed over the runs, but cost is overwritten, so the bytes read and the peak
    // memory reported below are those of the last run.
    cost = run_child(TESSSUM_PROGRAM, out.path(), args);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tesssum failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["read/input"] =
      static_cast<double>(cost.read_bytes) / static_cast<double>(input_bytes(set));
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

void BM_WholeRunOneTile(benchmark::State& state) { whole_run(state, 0); }
void BM_WholeRunTiles500(benchmark::State& state) { whole_run(state, 500); }
// Real time is used because the work happens in a child process, whose CPU time the benchmark's
// own clock does not count.
BENCHMARK(BM_WholeRunOneTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeRunTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
