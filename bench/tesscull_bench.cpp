// tesscull's speed. Kernel: the stacks of one 256 x 256 tile gathered from
// in-memory parts at depth 5, 10 and 20 and reduced by each statistic
// (THRESH_OPTION 1, 2, 3) with the uncertainty floor, reported per stack
// value and per grid pixel. Whole run: the program on 160 regridded
// 512 x 512 frames over a 2048 x 2048 grid (depth about 10, cached in
// $TMPDIR between runs) with -u, one tile and tiles of 1000 and 500 pixels;
// reported per grid pixel, with the bytes read and written per input pixel
// and the peak memory.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "outliers/tesscull/tesscull_kernel.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kTile = 256;

// The seed is fixed, so equal depths give equal tiles and a deeper tile begins with the very parts
// of a shallower one; the statistics are compared on the same values. Each part covers the whole
// tile, with bounds that include the last pixel (0 to 255), so a stack has one value from each
// frame.
TesscullTile make_tile(int depth) {
  skyweave::synth::SeededRandom rng(9);
  TesscullTile t;
  for (int f = 0; f < depth; ++f) {
    TesscullPart p;
    p.frame_window = FrameWindowBounds{0, kTile - 1, 0, kTile - 1};
    p.tile_col1 = p.tile_row1 = kTile - 1;
    for (int i = 0; i < kTile * kTile; ++i) {
      p.values.push_back(static_cast<float>(1000.0 + rng.gaussian()));
      p.uncs.push_back(1.0f);
    }
    // Must come before the move below, which takes the arrays out of p.
    p.deviations.assign(p.values.size(), std::nanf(""));
    t.frames.push_back(f);
    t.parts.push_back(std::move(p));
  }
  t.col0 = t.row0 = 0;
  t.col1 = t.row1 = kTile - 1;
  return t;
}

void BM_Kernel(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  TesscullTile tile = make_tile(depth);
  TesscullRun run;
  run.settings.thresh_option = static_cast<int>(state.range(1));
  run.settings.top = run.settings.bottom = 5.0;
  run.ctx.use_unc = true;
  // Working space for one stack, with a slot per frame of the tile; it is allocated here, outside
  // the timed loop, and has to grow with the depth.
  run.stack.assign(static_cast<std::size_t>(depth), 0.0);
  run.counts.assign(static_cast<std::size_t>(depth), 0);
  ModuleStatus status{0, 0};
  for (auto _ : state) {
    if (!tesscull_judge_tile(&tile, &run, &status)) state.SkipWithError("statistics failed");
    benchmark::DoNotOptimize(tile.parts[0].deviations.data());
  }
  const double pixels = static_cast<double>(state.iterations()) * kTile * kTile;
  state.SetItemsProcessed(static_cast<long>(pixels) * depth);  // stack values
  // A rate of pixels * 1e-9 per second, inverted, reads as nanoseconds per pixel: 65536 pixels in
  // 6.5536 ms give 100. The iterations are already in the pixel count, so the plain rate flag is
  // the right one.
  state.counters["ns/GRF_px"] =
      benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Kernel)
    ->ArgsProduct({{5, 10, 20}, {1, 2, 3}})
    ->ArgNames({"depth", "thr"})
    ->Unit(benchmark::kMillisecond);

// Box mode at depth 10: boxes of 3 x 3 and 5 x 5.
void BM_KernelBox(benchmark::State& state) {
  const int depth = 10, box = static_cast<int>(state.range(0));
  TesscullTile tile = make_tile(depth);
  TesscullRun run;
  run.box = true;
  // Integer division gives the reach on either side of the centre: 1 for a box of 3 and 2 for a
  // box of 5. The size should be odd, as 4 would also give 2. The box buffer holds depth * box *
  // box values, 90 and 250 here.
  run.half_x = run.half_y = box / 2;
  run.ctx.median_bias = 1;
  run.stack.assign(static_cast<std::size_t>(depth), 0.0);
  run.box_values.assign(static_cast<std::size_t>(depth * box * box), 0.0);
  run.counts.assign(static_cast<std::size_t>(depth), 0);
  ModuleStatus status{0, 0};
  for (auto _ : state) {
    if (!tesscull_judge_tile(&tile, &run, &status)) state.SkipWithError("statistics failed");
    benchmark::DoNotOptimize(tile.parts[0].deviations.data());
  }
  const double pixels = static_cast<double>(state.iterations()) * kTile * kTile;
  state.counters["ns/GRF_px"] =
      benchmark::Counter(pixels * 1e-9, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_KernelBox)->Arg(3)->Arg(5)->ArgName("box")->Unit(benchmark::kMillisecond);

// The input set is static, so the benchmarks that call this share it, while the outputs go to a
// new folder for each call. A tile of 0 leaves out -tx and -ty, which is the one-tile run; mode
// adds further options at the end.
void whole_run(benchmark::State& state, int tile, std::vector<std::string> mode = {}) {
  static const skyweave::synth::RegriddedSetSpec spec{};
  static const skyweave::synth::RegriddedSet set = skyweave::synth::cached_regridded_set(spec);
  skyweave::synth::TempDir out;
  std::vector<std::string> args = {"-f",  set.grf, "-g",  set.geometry, "-u", set.unc_list,
                                   "-sb", "5",     "-st", "5",          "-o", out.path() + "/cull"};
  if (tile > 0) {
    for (const char* axis : {"-tx", "-ty"}) {
      args.push_back(axis);
      args.push_back(std::to_string(tile));
    }
  }
  args.insert(args.end(), mode.begin(), mode.end());
  // Overwritten by each run, so the bytes and the peak memory reported below are those of the last
  // one, whereas the CPU time is summed and averaged.
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(TESSCULL_PROGRAM, out.path(), args);
    if (cost.exit_status != 0) state.SkipWithError("tesscull failed");
    cpu += cost.cpu_seconds;
  }
  const double grid = static_cast<double>(spec.grid) * static_cast<double>(spec.grid);
  const double inputs = static_cast<double>(spec.frames) * spec.frame * spec.frame;
  const double runs = static_cast<double>(state.iterations());
  // The grid is counted once per iteration here and the library multiplies by the iterations.
  // Inverted, a 2048 x 2048 grid finished in 4.194304 s reads as 1 microsecond per pixel.
  state.counters["us/GRF_px"] = benchmark::Counter(
      grid * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  // The child's processor time, apart from the wall time a loaded machine
  // stretches.
  state.counters["run_cpu_s"] = cpu / runs;
  state.counters["cpu_us/GRF_px"] = cpu / runs / grid * 1e6;
  state.counters["read_B/input_px"] = static_cast<double>(cost.read_bytes) / inputs;
  state.counters["written_B/input_px"] = static_cast<double>(cost.written_bytes) / inputs;
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

void BM_WholeRunOneTile(benchmark::State& state) { whole_run(state, 0); }
void BM_WholeRunTiles1000(benchmark::State& state) { whole_run(state, 1000); }
void BM_WholeRunTiles500(benchmark::State& state) { whole_run(state, 500); }
void BM_WholeRunMedianCoadd(benchmark::State& state) {
  whole_run(state, 500, {"-mc", "-to", "t.tbl", "-ti", "t.map"});
}
// Wall time again stands for the child's work, which the CPU time of this process would miss.
BENCHMARK(BM_WholeRunMedianCoadd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WholeRunOneTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WholeRunTiles1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_WholeRunTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
