// tessveto's speed. Whole run: the program with masks alone on 32 frames of
// 256 x 256 pixels with their 16-bit masks (files included), reported per
// frame (CPU and wall time of the run; the Time column is a whole run).
// Coverage: the values under a 512 x 512 map on a 2048 x 2048 grid
// cut into 16 coverage tiles of 512 x 512, with the bytes read against the
// bytes of coverage the map covers.
// Back-projection: a 256 x 256 SIP frame against a 512 x 512 map on a 2x
// finer grid; every map pixel selected (a box map, thresholds 0), per
// selected map pixel; and whole runs with deviation, dual-outlier and box
// maps with about 1 % selected and a coverage map, files included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "outliers/tessveto/tessveto.h"
#include "synth/fits_frames.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "synth/tile_images.h"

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
  const std::vector<std::string> args = {
      "-id", set.dir.file("frames.lst"), "-im", set.dir.file("masks.lst"), "-bm", "0",
      "-o",  out.path() + "/rmask"};
  double cpu = 0.0, wall = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const RunCost cost = run_child(TESSVETO_PROGRAM, out.path(), args);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tessveto failed");
  }
  const double runs = static_cast<double>(state.iterations());
  state.counters["ms_per_frame_cpu"] = 1e3 * cpu / runs / kFrames;
  state.counters["ms_per_frame_wall"] = 1e3 * wall / runs / kFrames;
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
        lists.coverages.push_back(
            dir.file("cov" + std::to_string(lists.coverages.size()) + ".fits"));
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
  state.counters["read_over_covered"] = static_cast<double>(bytes) /
                                        static_cast<double>(state.iterations()) /
                                        (512.0 * 512.0 * sizeof(float));
}
BENCHMARK(BM_CoverageFromTiles)->Unit(benchmark::kMillisecond);

constexpr int kMap = 512;

// A SIP frame and a map on a grid of half its pixels that covers it.
struct BackProjection {
  skyweave::synth::TempDir dir;
  skyweave::synth::FrameDescription frame, map;
  BackProjection() {
    frame.nx = frame.ny = kFrame;
    frame.crota2 = 12.0;
    skyweave::synth::set_frame_sip(frame, 3, 1.5, 4, 3);
    skyweave::synth::write_frame(dir.file("frame.fits"), frame);
    map = skyweave::synth::regridded_frame(skyweave::synth::grf_grid(kMap + 100, kMap + 100, 0.5),
                                           50, 50, kMap, kMap);
    skyweave::synth::write_float_image(dir.file("map.fits"), map,
                                       std::vector<float>(static_cast<std::size_t>(kMap) * kMap));
  }
};

void BM_BoxStageAllSelected(benchmark::State& state) {
  static const BackProjection set;
  TessvetoParams p;
  TessvetoFiles f;
  TessvetoLists l;
  ModuleStatus s;
  tessveto_init_const(&p, &f, &l, &s);
  p.box_given = p.box_stage = 1;
  l.frames = {set.dir.file("frame.fits")};
  l.boxes = {set.dir.file("map.fits")};
  TessvetoWork w;
  w.map = l.boxes[0];
  TwoPlaneRecord planes{};
  setup_planes(&p, &s, &f, &w, &l, &planes, 0);
  w.map_nx = w.map_ny = kMap;
  const std::vector<double> box(static_cast<std::size_t>(kMap) * kMap, 1.0);
  std::vector<double> proj(static_cast<std::size_t>(kFrame) * kFrame);
  for (auto _ : state) {
    proj.assign(proj.size(), 0.0);
    if (!do_box_interp(&p, &s, &w, &planes, TessvetoCoverage{}, box, &proj)) {
      state.SkipWithError("do_box_interp failed");
    }
    benchmark::DoNotOptimize(proj.data());
  }
  Release_TwoPlane(&planes);
  // Seconds of CPU per selected map pixel.
  state.counters["s_per_selected"] = benchmark::Counter(
      static_cast<double>(kMap) * kMap,
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BoxStageAllSelected)->Unit(benchmark::kMillisecond);

// Frames with their three maps, about one map pixel in a hundred selected
// in each, and a coverage map of the grid.
struct SparseSet {
  skyweave::synth::TempDir dir;
  static constexpr int kRunFrames = 8;
  SparseSet() {
    const BackProjection geometry;
    const skyweave::synth::FrameDescription grid =
        skyweave::synth::grf_grid(kMap + 100, kMap + 100, 0.5);
    skyweave::synth::write_float_image(
        dir.file("cov.fits"), grid,
        std::vector<float>(static_cast<std::size_t>(kMap + 100) * (kMap + 100), 5.0f));
    skyweave::synth::SeededRandom rng(25);
    std::vector<std::string> frames, devs, duals, boxes;
    for (int k = 0; k < kRunFrames; ++k) {
      const std::string n = std::to_string(k);
      frames.push_back(dir.file("f" + n + ".fits"));
      skyweave::synth::write_frame(frames.back(), geometry.frame);
      for (auto* list : {&devs, &duals, &boxes}) {
        std::vector<float> values(static_cast<std::size_t>(kMap) * kMap, 0.0f);
        for (float& v : values) {
          if (rng.uniform() < 0.01) v = -10.0f;
        }
        list->push_back(dir.file("m" + n + "_" + std::to_string(list - &devs) + ".fits"));
        skyweave::synth::write_float_image(list->back(), geometry.map, values);
      }
    }
    skyweave::synth::write_list_file(dir.file("frames.lst"), frames);
    skyweave::synth::write_list_file(dir.file("devs.lst"), devs);
    skyweave::synth::write_list_file(dir.file("duals.lst"), duals);
    skyweave::synth::write_list_file(dir.file("boxes.lst"), boxes);
  }
};

void BM_ThreeStagesSparseRun(benchmark::State& state) {
  static const SparseSet set;
  skyweave::synth::TempDir out;
  const std::vector<std::string> args = {
      "-id", set.dir.file("frames.lst"), "-io", set.dir.file("devs.lst"),
      "-dd", set.dir.file("duals.lst"),  "-ib", set.dir.file("boxes.lst"),
      "-cm", set.dir.file("cov.fits"),   "-t",  "0.5",
      "-o",  out.path() + "/rmask"};
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(TESSVETO_PROGRAM, out.path(), args);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tessveto failed");
  }
  state.counters["ms_per_frame_cpu"] =
      1e3 * cpu / static_cast<double>(state.iterations()) / SparseSet::kRunFrames;
}
BENCHMARK(BM_ThreeStagesSparseRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
