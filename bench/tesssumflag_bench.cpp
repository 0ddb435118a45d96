// tesssumflag's speed. Kernel: one 512 x 512 tile at depth 10 with 4
// selected bits, count cube and single-plane mask, from a frame list of
// 100 or 1000 frames of which 10 overlap the tile: the overlap test of
// every listed frame and the co-addition of the overlapping windows, per
// GRF pixel. Whole runs: tesssumflag on 160 16-bit masks of 512 x 512 over
// a 2048 x 2048 grid (depth about 10, cached in $TMPDIR between runs) with
// tiles of 500 pixels, and tessjoinflag joining the 15-plane cube tiles of
// such a run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "coadd/tesssumflag/tesssumflag_kernel.h"
#include "outliers/common/tile_overlap.h"
#include "synth/regridded_masks.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kTile = 512;
constexpr int kDepth = 10;

struct ListFrame {
  int x = 0, y = 0, n = kTile;
  std::vector<std::int16_t> values;  // only the overlapping frames hold pixels
};

// `count` frames: kDepth cover the tile at (1024, 1024) (dithered a few
// pixels), the others lie elsewhere on a large grid.
std::vector<ListFrame> frame_list(int count) {
  skyweave::synth::SeededRandom rng(9);
  std::vector<ListFrame> frames(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    ListFrame& f = frames[static_cast<std::size_t>(k)];
    if (k % (count / kDepth) == 0) {
      f.x = 1024 - static_cast<int>(rng.uniform(0.0, 8.0));
      f.y = 1024 - static_cast<int>(rng.uniform(0.0, 8.0));
      f.n = kTile + 8;
      f.values.resize(static_cast<std::size_t>(f.n * f.n));
      for (std::int16_t& v : f.values) {
        const double u = rng.uniform();
        v = static_cast<std::int16_t>(u < 0.2 ? 0 : 16 | static_cast<int>(u * 64) % 16);
      }
    } else {
      f.x = 4096 + 600 * (k % 40);
      f.y = 600 * (k / 40);
    }
  }
  return frames;
}

void BM_Kernel(benchmark::State& state) {
  const std::vector<ListFrame> frames = frame_list(static_cast<int>(state.range(0)));
  MaskCoaddSettings s;
  s.bits = {0, 1, 2, 3};
  s.multi = s.single = true;
  TileSet tiles;
  tiles.width = {kTile};
  tiles.height = {kTile};
  tiles.x_offset = {1024};
  tiles.y_offset = {1024};
  const GrfRect tile = tile_rect(tiles, 0);
  MaskCoaddTile out;
  std::vector<MaskWindow> windows;
  for (auto _ : state) {
    windows.clear();
    for (const ListFrame& f : frames) {
      int flag = 0;
      TileImageOverlap o;
      get_tile_img_pixs(0, tile, image_rect(f.x, f.y, f.n, f.n), &flag, &o);
      if (!flag) continue;
      const std::int16_t* first = f.values.data() + o.image_row0 * f.n + o.image_col0;
      windows.push_back(MaskWindow{o.tile_col0, o.tile_row0, o.tile_col1, o.tile_row1, first, f.n});
    }
    out.reset(kTile, kTile, s);
    out.build(windows);
    benchmark::DoNotOptimize(out.planes().data());
    benchmark::DoNotOptimize(out.single().data());
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
}
BENCHMARK(BM_Kernel)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

const skyweave::synth::RegriddedSet& mask_set() {
  static const skyweave::synth::RegriddedSet set =
      skyweave::synth::cached_mask_set(skyweave::synth::MaskSetSpec{});
  return set;
}

std::vector<std::string> sum_args(const std::string& pattern) {
  return {"-f",  mask_set().grf, "-g",  mask_set().geometry,
          "-to", "t.tbl",        "-ti", "t.map",
          "-b",  pattern,        "-mp", "-sp",
          "sp",  "-o",           "mp",  "-tx",
          "500", "-ty",          "500"};
}

void report(benchmark::State& state, double cpu, const RunCost& cost) {
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

void BM_WholeRunTiles500(benchmark::State& state) {
  skyweave::synth::TempDir out;
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(TESSSUMFLAG_PROGRAM, out.path(), sum_args("15"));
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tesssumflag failed");
  }
  report(state, cpu, cost);
}
BENCHMARK(BM_WholeRunTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_JoinCubeTiles(benchmark::State& state) {
  skyweave::synth::TempDir out;
  if (run_child(TESSSUMFLAG_PROGRAM, out.path(), sum_args("32767")).exit_status != 0) {
    state.SkipWithError("tesssumflag failed");
    return;
  }
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(TESSJOINFLAG_PROGRAM, out.path(),
                     {"-f", mask_set().grf, "-g", "mp_Tiles_List", "-o", "joined.fits"});
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tessjoinflag failed");
  }
  report(state, cpu, cost);
}
BENCHMARK(BM_JoinCubeTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
