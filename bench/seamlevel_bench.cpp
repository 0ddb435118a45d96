// seamlevel's speed. Pair measurement: one overlap of 10^4 to 2.5 10^5
// in-memory pixels with uncertainties, mean and median mode, per pixel.
// Solve: the normal matrix of a dither grid whose frames each overlap 8
// neighbours, anchored at its last frame, by LU factorisation and by
// UMFPACK (conversion, both factorisations and the solve), N = 100, 1000,
// 2000. Whole run: the program on 1000 regridded 64 x 64 frames on a
// 40 x 25 grid with 50 % overlap (cached in $TMPDIR between runs), dense
// and sparse, with and without -k: wall time, files read (bytes read over
// the size of one frame file: regridded frames and uncertainties), peak
// memory. Anchor: 16 noiseless 256 x 256 SIP frames with 150 stars and
// offsets of up to +-5, regridded by tesswarp onto refgrid's grid, levelled
// by seamlevel in mean and median mode: its wall time and the rms of the
// recovered less the injected offsets, their common constant removed.
// Error step: dgefa and dgei on the grid's normal matrix bordered by the
// anchor's row, N = 100, 1000, 2000. offsetpeel: a whole run over 1000
// images of 256 x 256 with a prefix (cached in $TMPDIR), in MB/s of input,
// next to opening, copying and closing the same files with CFITSIO.
#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <umfpack.h>

#include <unistd.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "background/seamlevel/seamlevel_measure.h"
#include "bench/program_cost.h"
#include "harness/levelcheck.h"
#include "support/solver/dense_solver.h"
#include "support/solver/umfpack_owner.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

FrameData noisy_frame(int n, double level, std::uint64_t seed) {
  skyweave::synth::SeededRandom rng(seed);
  FrameData f;
  f.nx = f.ny = n;
  for (int i = 0; i < n * n; ++i) f.values.push_back(static_cast<float>(level + rng.gaussian()));
  f.uncs.assign(f.values.size(), 1.0f);
  return f;
}

void BM_PairMeasure(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const FrameData a = noisy_frame(n, 3.0, 1), b = noisy_frame(n, 0.0, 2);
  const OverlapBox box{{0, n - 1, 0, n - 1}, {0, n - 1, 0, n - 1}};
  PairRules rules;
  rules.mode = state.range(1) != 0 ? PairMode::kMedian : PairMode::kMean;
  MedianScratch scratch;
  for (auto _ : state) benchmark::DoNotOptimize(measure_pair(a, b, box, rules, &scratch));
  state.SetItemsProcessed(state.iterations() * n * n);
  state.SetLabel(rules.mode == PairMode::kMedian ? "median" : "mean");
}
BENCHMARK(BM_PairMeasure)->ArgsProduct({{100, 250, 500}, {0, 1}})->Unit(benchmark::kMicrosecond);

// The variables of a cols x rows dither grid (the last frame anchored) and
// the triplets of its normal matrix: weight 1 to each of 8 neighbours.
struct GridSystem {
  int d = 0;
  std::vector<int> rows, cols;
  std::vector<double> values, b;
};
GridSystem grid_system(int n) {
  const int cols = static_cast<int>(std::ceil(std::sqrt(n)));
  GridSystem g;
  g.d = n - 1;
  std::vector<double> diag(static_cast<std::size_t>(n), 0.0);
  for (int k = 0; k < n; ++k) {
    for (int dy = 0; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dy == 0 && dx <= 0) continue;
        const int x = k % cols + dx, y = k / cols + dy, m = y * cols + x;
        if (x < 0 || x >= cols || m >= n) continue;
        diag[static_cast<std::size_t>(k)] += 1.0;
        diag[static_cast<std::size_t>(m)] += 1.0;
        if (k < g.d && m < g.d) {
          g.rows.insert(g.rows.end(), {k, m});
          g.cols.insert(g.cols.end(), {m, k});
          g.values.insert(g.values.end(), {-1.0, -1.0});
        }
      }
    }
  }
  for (int k = 0; k < g.d; ++k) {
    g.rows.push_back(k);
    g.cols.push_back(k);
    g.values.push_back(diag[static_cast<std::size_t>(k)]);
    g.b.push_back(std::sin(k));
  }
  return g;
}

void BM_SolveDense(benchmark::State& state) {
  const GridSystem g = grid_system(static_cast<int>(state.range(0)));
  const std::size_t d = static_cast<std::size_t>(g.d);
  std::vector<double> a0(d * d, 0.0);
  for (std::size_t t = 0; t < g.values.size(); ++t) {
    a0[static_cast<std::size_t>(g.cols[t]) * d + static_cast<std::size_t>(g.rows[t])] +=
        g.values[t];
  }
  std::vector<int> pivots(d);
  for (auto _ : state) {
    std::vector<double> a = a0, b = g.b;
    int info = 0;
    dgefs(a.data(), g.d, g.d, b.data(), g.d, 1, pivots.data(), &info);
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_SolveDense)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_SolveUmfpack(benchmark::State& state) {
  const GridSystem g = grid_system(static_cast<int>(state.range(0)));
  const int nz = static_cast<int>(g.values.size());
  for (auto _ : state) {
    std::vector<int> ap(static_cast<std::size_t>(g.d) + 1), ai(g.values.size());
    std::vector<double> ax(g.values.size()), x(static_cast<std::size_t>(g.d));
    umfpack_di_triplet_to_col(g.d, g.d, nz, g.rows.data(), g.cols.data(), g.values.data(),
                              ap.data(), ai.data(), ax.data(), nullptr);
    skyweave::UmfpackSymbolic symbolic;
    skyweave::UmfpackNumeric numeric;
    umfpack_di_symbolic(g.d, g.d, ap.data(), ai.data(), ax.data(), symbolic.out(), nullptr,
                        nullptr);
    umfpack_di_numeric(ap.data(), ai.data(), ax.data(), symbolic.get(), numeric.out(), nullptr,
                       nullptr);
    umfpack_di_solve(UMFPACK_A, ap.data(), ai.data(), ax.data(), x.data(), g.b.data(),
                     numeric.get(), nullptr, nullptr);
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_SolveUmfpack)->Arg(100)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

// The error step: the normal matrix bordered by a row of ones (the kept
// offsets and the anchor), factorised and inverted.
void BM_ErrorStep(benchmark::State& state) {
  const GridSystem g = grid_system(static_cast<int>(state.range(0)));
  const std::size_t n = static_cast<std::size_t>(g.d) + 1;
  std::vector<double> a0(n * n, 0.0);
  for (std::size_t t = 0; t < g.values.size(); ++t) {
    a0[static_cast<std::size_t>(g.cols[t]) * n + static_cast<std::size_t>(g.rows[t])] +=
        g.values[t];
  }
  for (std::size_t c = 0; c < n; ++c) a0[c * n + n - 1] = 1.0;
  std::vector<int> pivots(n);
  std::vector<double> work(n);
  const int order = static_cast<int>(n);
  for (auto _ : state) {
    std::vector<double> a = a0;
    int info = 0;
    dgefa(a.data(), order, order, pivots.data(), &info);
    if (info == 0) dgei(a.data(), order, order, pivots.data(), work.data());
    benchmark::DoNotOptimize(a.data());
  }
}
BENCHMARK(BM_ErrorStep)
    ->Arg(100)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

constexpr int kPeelImages = 1000, kPeelSize = 256;

// 1000 float images of 256 x 256, their list and an offset table, written
// once (beside the folder, then renamed).
std::string cached_peel_set() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/skyweave-offsetpeel-1000";
  if (std::filesystem::exists(dir + "/images.lst")) return dir;
  const std::string work = dir + ".part" + std::to_string(::getpid());
  std::filesystem::create_directories(work);
  std::vector<float> pixels(static_cast<std::size_t>(kPeelSize) * kPeelSize);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<float>(i % 977) * 0.25f;
  std::vector<std::string> names;
  std::string table =
      "|Image_id|    Offset   |  del_Offset  | outliers |\n"
      "|  int   |    real     |     real     |   int    |\n";
  for (int k = 1; k <= kPeelImages; ++k) {
    const std::string name = "f" + std::to_string(k) + ".fits";
    fitsfile* f = nullptr;
    int st = 0;
    long naxes[2] = {kPeelSize, kPeelSize};
    fits_create_file(&f, ("!" + work + "/" + name).c_str(), &st);
    fits_create_img(f, FLOAT_IMG, 2, naxes, &st);
    fits_write_img(f, TFLOAT, 1, static_cast<LONGLONG>(pixels.size()), pixels.data(), &st);
    fits_close_file(f, &st);
    names.push_back(dir + "/" + name);
    char row[80];
    std::snprintf(row, sizeof row, " %8d  %12.5e  %12.5e  %5d\n", k, 0.01 * k, 0.1, 0);
    table += row;
  }
  skyweave::synth::write_list_file(work + "/images.lst", names);
  skyweave::synth::write_text_file(work + "/off.tbl", table);
  std::error_code ec;
  std::filesystem::rename(work, dir, ec);
  if (ec) std::filesystem::remove_all(work);
  return dir;
}

double peel_set_megabytes(const std::string& dir) {
  return static_cast<double>(std::filesystem::file_size(dir + "/f1.fits")) * kPeelImages / 1e6;
}

void BM_OffsetpeelRun(benchmark::State& state) {
  const std::string dir = cached_peel_set();
  skyweave::synth::TempDir out;
  RunCost cost;
  double cpu = 0.0;
  for (auto _ : state) {
    cost = run_child(OFFSETPEEL_PROGRAM, out.path(),
                     {"-i", dir + "/images.lst", "-t", dir + "/off.tbl", "-o", "p"});
    cpu += cost.cpu_seconds;
  }
  state.counters["MB/s"] =
      benchmark::Counter(peel_set_megabytes(dir) * state.iterations(), benchmark::Counter::kIsRate);
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["exit"] = cost.exit_status;
}
BENCHMARK(BM_OffsetpeelRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

// The reference: each file opened, copied whole and closed with CFITSIO.
void BM_CfitsioCopy(benchmark::State& state) {
  const std::string dir = cached_peel_set();
  skyweave::synth::TempDir out;
  for (auto _ : state) {
    for (int k = 1; k <= kPeelImages; ++k) {
      const std::string name = "f" + std::to_string(k) + ".fits";
      fitsfile *in = nullptr, *copy = nullptr;
      int st = 0;
      fits_open_file(&in, (dir + "/" + name).c_str(), READONLY, &st);
      fits_create_file(&copy, ("!" + out.path() + "/p_" + name).c_str(), &st);
      fits_copy_file(in, copy, 1, 1, 1, &st);
      fits_close_file(copy, &st);
      fits_close_file(in, &st);
    }
  }
  state.counters["MB/s"] =
      benchmark::Counter(peel_set_megabytes(dir) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CfitsioCopy)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

constexpr int kCols = 40, kRows = 25, kFrame = 64, kStep = 32;

// The 1000-frame set, written once (beside its folder, then renamed).
std::string cached_dither_set() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/skyweave-seamlevel-1000";
  if (std::filesystem::exists(dir + "/regridded.lst")) return dir;
  const std::string work = dir + ".part" + std::to_string(::getpid());
  std::filesystem::create_directories(work);
  skyweave::synth::SeededRandom rng(5);
  std::vector<skyweave::synth::PlacedFrame> frames;
  for (int k = 0; k < kCols * kRows; ++k) {
    skyweave::synth::PlacedFrame f;
    f.x_offset = (k % kCols) * kStep;
    f.y_offset = (k / kCols) * kStep;
    f.nx = f.ny = kFrame;
    const double offset = rng.uniform(-5.0, 5.0);
    for (int i = 0; i < kFrame * kFrame; ++i) {
      f.values.push_back(static_cast<float>(100.0 + offset + rng.gaussian()));
    }
    f.uncs.assign(f.values.size(), 1.0f);
    frames.push_back(std::move(f));
  }
  const long grid = kCols * kStep + kFrame;
  const auto set =
      skyweave::synth::write_placed_frames(work, skyweave::synth::grf_grid(grid, grid), frames);
  std::vector<std::string> names;
  for (const std::string& f : set.frames) names.push_back(dir + f.substr(work.size()));
  std::vector<std::string> uncs;
  for (const std::string& f : set.uncs) uncs.push_back(dir + f.substr(work.size()));
  skyweave::synth::write_list_file(work + "/uncs1000.lst", uncs);
  skyweave::synth::write_list_file(work + "/regridded.lst", names);
  std::error_code ec;
  std::filesystem::rename(work, dir, ec);
  if (ec) std::filesystem::remove_all(work);
  return dir;
}

void BM_WholeRun(benchmark::State& state) {
  const std::string dir = cached_dither_set();
  std::vector<std::string> args = {"-i", dir + "/regridded.lst", "-d", dir + "/regridded.lst",
                                   "-u", dir + "/uncs1000.lst"};
  if (state.range(0) != 0) args.push_back("-e");
  if (state.range(1) != 0) args.push_back("-k");
  const double frame_bytes = static_cast<double>(std::filesystem::file_size(dir + "/frame_1.fits"));
  RunCost cost;
  for (auto _ : state) cost = run_child(SEAMLEVEL_PROGRAM, dir, args);
  state.counters["file_reads"] = static_cast<double>(cost.read_bytes) / frame_bytes;
  state.counters["peak_rss_MB"] = static_cast<double>(cost.peak_rss_kb) / 1024.0;
  state.counters["exit"] = cost.exit_status;
  state.SetLabel(std::string(state.range(0) ? "-e" : "dense") + (state.range(1) ? " -k" : ""));
}
BENCHMARK(BM_WholeRun)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

// The anchor's 16 frames regridded once per process.
struct AnchorSet {
  skyweave::synth::TempDir dir;
  bool ok = false;
  AnchorSet() {
    SynthSpec spec;
    spec.frames = 16;
    spec.noise_sigma = 0.0;
    spec.spike_frame = -1;
    spec.offset_range = 5.0;
    synth_write_dataset(spec, dir.file("data"));
    ok = run_child(REFGRID_PROGRAM, dir.path(), {"-i", "data/frames.tbl", "-o", "grf.tbl"})
                 .exit_status == 0 &&
         run_child(
             TESSWARP_PROGRAM, dir.path(),
             {"-id", "data/frames.lst", "-iu", "data/uncs.lst", "-fi", "grf.tbl", "-o", "interp"})
                 .exit_status == 0;
  }
};

void BM_Anchor(benchmark::State& state) {
  static AnchorSet set;
  if (!set.ok) {
    state.SkipWithError("the regridded frames were not made");
    return;
  }
  // Noiseless frames have zero uncertainties: the run goes without them.
  std::vector<std::string> args = {"-i", "interp_frames.lst", "-d", "interp_frames.lst",
                                   "-t", "offsets.tbl"};
  if (state.range(0) != 0) args.insert(args.begin(), "-q");
  RunCost cost;
  for (auto _ : state) cost = run_child(SEAMLEVEL_PROGRAM, set.dir.path(), args);
  double sum = 0.0;
  const std::vector<double> errors =
      offset_errors(set.dir.file("data/offsets.tbl"), set.dir.file("offsets.tbl"));
  for (double e : errors) sum += e * e;
  state.counters["rms"] = std::sqrt(sum / static_cast<double>(errors.size()));
  state.counters["exit"] = cost.exit_status;
  state.SetLabel(state.range(0) != 0 ? "-q" : "mean");
}
BENCHMARK(BM_Anchor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
