// tesspaircull's speed. Kernel: the thinning of one 256 x 256 tile over
// ten in-memory deviation images that all cover it (mostly zeros, some
// detections and NaN), with MAX_OUTL_IMAGE 1; reported per GRF pixel.
// Whole run: the program with -mi 1 on the deviation images tesscull makes
// of 160 regridded 512 x 512 frames over a 2048 x 2048 grid (depth about
// 10; the frames cached in $TMPDIR between runs), one tile and tiles of 500
// pixels, next to reading and writing the same images with CFITSIO alone.
// Each iteration of a whole run writes over the outputs of the one before,
// as a rerun of the step does.
#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "outliers/tesspaircull/tesspaircull.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kTile = 256, kDepth = 10;

// The argument: the percentage of detections and NaN each (1: held sparse
// as deviation images normally are; 20: held whole).
void BM_Kernel(benchmark::State& state) {
  skyweave::synth::SeededRandom rng(23);
  const double share = static_cast<double>(state.range(0)) / 100.0;
  std::vector<GeomFrame> images(kDepth);
  std::vector<TesspaircullHeld> store(kDepth);
  std::vector<TesspaircullHeld*> held;
  std::vector<TesspaircullOverlap> overlaps;
  for (int j = 0; j < kDepth; ++j) {
    images[static_cast<std::size_t>(j)].nx = images[static_cast<std::size_t>(j)].ny = kTile;
    std::vector<float> values;
    for (int i = 0; i < kTile * kTile; ++i) {
      const double u = rng.uniform();
      values.push_back(u < share ? 6.0f : u < 2 * share ? std::nanf("") : 0.0f);
    }
    tesspaircull_hold(&values, kTile, kTile, &store[static_cast<std::size_t>(j)]);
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
  const std::vector<TesspaircullHeld> original = store;
  for (auto _ : state) {
    state.PauseTiming();  // the thinning negates in place: start each pass afresh
    for (int j = 0; j < kDepth; ++j) {
      store[static_cast<std::size_t>(j)].values = original[static_cast<std::size_t>(j)].values;
    }
    state.ResumeTiming();
    tesspaircull_thin_tile(&params, images, overlaps, held, &status);
    benchmark::DoNotOptimize(store[0].values.data());
  }
  state.SetItemsProcessed(state.iterations() * kTile * kTile);
  state.counters["held_sparse"] = store[0].sparse ? 1 : 0;
}
BENCHMARK(BM_Kernel)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The deviation images of the cached set, made by one tesscull run per
// benchmark process.
struct DeviationSet {
  skyweave::synth::TempDir dir;
  skyweave::synth::RegriddedSet set;
  std::vector<std::string> images;
  std::string list;
  bool ok = false;

  DeviationSet()
      : set(skyweave::synth::cached_regridded_set(skyweave::synth::RegriddedSetSpec{})),
        list(dir.file("devs.lst")) {
    std::ofstream out(list);
    for (std::size_t k = 0; k < set.frames.size(); ++k) {
      images.push_back(dir.file("dev_" + std::to_string(k + 1) + ".fits"));
      out << images.back() << "\n";
    }
    out.close();
    ok = run_child(TESSCULL_PROGRAM, dir.path(),
                   {"-f", set.grf, "-g", set.geometry, "-u", set.unc_list, "-l", list, "-sb", "5",
                    "-st", "5"})
             .exit_status == 0;
  }
};

const DeviationSet& deviation_set() {
  static const DeviationSet devs;
  return devs;
}

void whole_run(benchmark::State& state, int tile) {
  const DeviationSet& devs = deviation_set();
  if (!devs.ok) {
    state.SkipWithError("tesscull failed");
    return;
  }
  skyweave::synth::TempDir out;
  std::vector<std::string> args = {"-f",  devs.set.grf, "-g", devs.list,
                                   "-mi", "1",          "-o", out.path() + "/dual"};
  if (tile > 0) {
    for (const char* axis : {"-tx", "-ty"}) {
      args.push_back(axis);
      args.push_back(std::to_string(tile));
    }
  }
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(TESSPAIRCULL_PROGRAM, out.path(), args);
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("tesspaircull failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
}

// The floor of a run: every image read and written once by CFITSIO, its
// header copied, nothing else.
void BM_CfitsioReadWrite(benchmark::State& state) {
  const DeviationSet& devs = deviation_set();
  if (!devs.ok) {
    state.SkipWithError("tesscull failed");
    return;
  }
  skyweave::synth::TempDir out;
  std::vector<float> pixels;
  for (auto _ : state) {
    int k = 0;
    for (const std::string& name : devs.images) {
      fitsfile* in = nullptr;
      fitsfile* copy = nullptr;
      int st = 0, anynul = 0;
      long naxes[2] = {0, 0};
      const std::string target = "!" + out.file("copy_" + std::to_string(++k) + ".fits");
      fits_open_file(&in, name.c_str(), READONLY, &st);
      fits_get_img_size(in, 2, naxes, &st);
      pixels.resize(static_cast<std::size_t>(naxes[0] * naxes[1]));
      fits_read_img(in, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), nullptr, pixels.data(),
                    &anynul, &st);
      fits_create_file(&copy, target.c_str(), &st);
      fits_copy_header(in, copy, &st);
      fits_write_img(copy, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &st);
      int close_st = 0;
      if (copy != nullptr) fits_close_file(copy, &close_st);
      if (in != nullptr) fits_close_file(in, &close_st);
      if (st != 0) state.SkipWithError("CFITSIO copy failed");
    }
  }
}

void BM_WholeRunOneTile(benchmark::State& state) { whole_run(state, 0); }
void BM_WholeRunTiles500(benchmark::State& state) { whole_run(state, 500); }
BENCHMARK(BM_CfitsioReadWrite)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeRunOneTile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_WholeRunTiles500)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
