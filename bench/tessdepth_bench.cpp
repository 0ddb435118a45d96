// tessdepth's whole runs: one tile and tiles of 500 px on the 2048 x 2048,
// depth-10 set, and tesssum without uncertainties on the same set and
// tiling for comparison (run CPU time and peak memory reported).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"

namespace {

// Made on the first call and kept, so both programs read the same files and their figures can be
// compared directly.
const skyweave::synth::RegriddedSet& depth_ten_set() {
  static const skyweave::synth::RegriddedSet set =
      skyweave::synth::cached_regridded_set(skyweave::synth::RegriddedSetSpec{});
  return set;
}

// Builds the command line from the shared inputs, then the program's own options, then the tiling,
// which is left out when tile is 0. Each call has one output folder, so its second and third runs
// find the files of the first there.
void whole_run(benchmark::State& state, const char* program, std::vector<std::string> args,
               int tile) {
  const skyweave::synth::RegriddedSet& set = depth_ten_set();
  skyweave::synth::TempDir out;
  std::vector<std::string> all = {"-f", set.grf, "-g", set.geometry, "-to", "t.tbl"};
  all.insert(all.end(), args.begin(), args.end());
  if (tile > 0) {
    for (const char* axis : {"-tx", "-ty"}) {
      all.push_back(axis);
      all.push_back(std::to_string(tile));
    }
  }
  // Keeps the last run alone: the peak memory comes from it, while the CPU time is the mean over
  // the iterations.
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(program, out.path(), all);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the run failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

void BM_TessdepthOneTile(benchmark::State& s) { whole_run(s, TESSDEPTH_PROGRAM, {}, 0); }
void BM_TessdepthTiles500(benchmark::State& s) { whole_run(s, TESSDEPTH_PROGRAM, {}, 500); }
void BM_TesssumPlainOneTile(benchmark::State& s) {
  whole_run(s, TESSSUM_PROGRAM, {"-ti", "t.map", "-o", "sum"}, 0);
}
void BM_TesssumPlainTiles500(benchmark::State& s) {
  whole_run(s, TESSSUM_PROGRAM, {"-ti", "t.map", "-o", "sum"}, 500);
}
// Registered in pairs of equal tiling, so each tessdepth result is printed directly above the
// tesssum result it is compared with.
BENCHMARK(BM_TessdepthOneTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TesssumPlainOneTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TessdepthTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_TesssumPlainTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
