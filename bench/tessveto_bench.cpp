// tessveto's speed. Whole run: the program with masks alone on 32 frames of
// 256 x 256 pixels with their 16-bit masks (files included), reported per
// frame (CPU of the run; the wall time of a run is the Time column).
// Coverage: the values under a 512 x 512 map on a 2048 x 2048 grid
// cut into 16 coverage tiles of 512 x 512, with the bytes read against the
// bytes of coverage the map covers.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "outliers/tessveto/tessveto.h"
#include "tests/synth/fits_frames.h"
#include "tests/synth/regridded_frames.h"
#include "tests/synth/seeded_random.h"
#include "tests/synth/temp_dir.h"
#include "tests/synth/text_files.h"
#include "tests/synth/tile_images.h"

namespace {

constexpr int kFrames = 32, kFrame = 256;

// Frames and masks with a hit in about one pixel in a hundred.
struct MaskSet {
  skyweave::synth::TempDir dir;
  MaskSet() {
    skyweave::synth::SeededRandom rng(24);
    skyweave::synth::FrameDescription frame;
    frame.nx = frame.ny = kFrame;
    std::vector<std::string> frames, masks;
    for (int k = 0; k < kFrames; ++k) {
      std::vector<skyweave::synth::MaskBits> bits;
      for (int i = 0; i < kFrame * kFrame / 100; ++i) {
        bits.push_back({static_cast<long>(rng.uniform() * kFrame),
                        static_cast<long>(rng.uniform() * kFrame), 1 | 4});
      }
      frames.push_back(dir.file("f" + std::to_string(k) + ".fits"));
      masks.push_back(dir.file("m" + std::to_string(k) + ".fits"));
      skyweave::synth::write_frame(frames.back(), frame);
      skyweave::synth::write_mask(masks.back(), frame, bits);
    }
    skyweave::synth::write_list_file(dir.file("frames.lst"), frames);
    skyweave::synth::write_list_file(dir.file("masks.lst"), masks);
  }
};

void BM_MasksOnlyRun(benchmark::State& state) {
  static const MaskSet set;
  skyweave::synth::TempDir out;
  const std::vector<std::string> args = {"-id", set.dir.file("frames.lst"), "-im",
                                         set.dir.file("masks.lst"), "-bm", "0", "-o",
                                         out.path() + "/rmask"};
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(TESSVETO_PROGRAM, out.path(), args);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tessveto failed");
  }
  state.counters["ms_per_frame_cpu"] =
      1e3 * cpu / static_cast<double>(state.iterations()) / kFrames;
}
BENCHMARK(BM_MasksOnlyRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

long long bytes_read_so_far() {
  std::ifstream io("/proc/self/io");
  for (std::string key; io >> key;) {
    long long value = 0;
    io >> value;
    if (key == "rchar:") return value;
  }
  return 0;
}

constexpr int kGrid = 2048, kTile = 512;

struct TileSet {
  skyweave::synth::TempDir dir;
  TessvetoLists lists;
  TileSet() {
    const skyweave::synth::FrameDescription grid = skyweave::synth::grf_grid(kGrid, kGrid);
    for (int ty = 0; ty < kGrid / kTile; ++ty) {
      for (int tx = 0; tx < kGrid / kTile; ++tx) {
        skyweave::synth::TileImage t;
        t.x_offset = tx * kTile;
        t.y_offset = ty * kTile;
        t.nx = t.ny = kTile;
        t.prodtype = "COVERAGE";
        t.values.assign(static_cast<std::size_t>(kTile) * kTile, 1.0 + tx + 4 * ty);
        lists.coverages.push_back(dir.file("cov" + std::to_string(lists.coverages.size()) +
                                           ".fits"));
        skyweave::synth::write_tile_image(lists.coverages.back(), grid, t);
      }
    }
  }
};

void BM_CoverageFromTiles(benchmark::State& state) {
  static const TileSet set;
  TessvetoParams params{};
  TessvetoWork work;
  work.map_nx = work.map_ny = 512;
  ModuleStatus status{0, 0};
  TessvetoCoverage coverage;
  // The maps of a run sit anywhere; these cross four tiles each.
  const int places[][2] = {{300, 700}, {1100, 200}, {1500, 1400}, {700, 1250}};
  work.map_offset_x = places[0][0];
  work.map_offset_y = places[0][1];
  get_covg_img(&set.lists, &work, &params, &status, &coverage);  // the tiles' sizes, once
  long long bytes = 0;
  std::size_t n = 0;
  for (auto _ : state) {
    work.map_offset_x = places[n % 4][0];
    work.map_offset_y = places[n % 4][1];
    ++n;
    const long long before = bytes_read_so_far();
    get_covg_img(&set.lists, &work, &params, &status, &coverage);
    bytes += bytes_read_so_far() - before;
    if (status.code != 0) state.SkipWithError("get_covg_img failed");
    benchmark::DoNotOptimize(coverage.values.data());
  }
  state.counters["read_over_covered"] =
      static_cast<double>(bytes) / static_cast<double>(state.iterations()) /
      (512.0 * 512.0 * sizeof(float));
}
BENCHMARK(BM_CoverageFromTiles)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
