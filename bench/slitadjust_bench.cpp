// slitadjust: interpolate_correction on a 5000-entry tuning table, and the
// whole program on a 10^6-row spectrum (order, wavelength, flux, error,
// bit-flag) beside the table library alone doing the same table work (read
// five cells a row, link, drop three columns, add three, write), so the
// program's own cost shows as the difference.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "utilities/slitadjust/slitadjust.h"

namespace {

// Table wavelengths run from 1.0 to 1.0 + 4999 * 0.01 = 50.99. write_files draws the spectrum's
// wavelengths between 1.0 and 50.0, so its rows stay inside the table; a smaller count needs a
// narrower draw there.
constexpr int kTunes = 5000;
constexpr int kRows = 1000000;

// The correction cycles through 17 values: i = 16 gives 1.0 + 0.5 * 16 / 17 = 1.4706 and i = 17 is
// back at 1.0. write_files prints the same two formulas, so a change belongs in both.
SlitTuning tuning_table() {
  SlitTuning t;
  for (int i = 0; i < kTunes; ++i) {
    t.wavelength.push_back(1.0 + i * 0.01);
    t.correction.push_back(1.0 + 0.5 * (i % 17) / 17.0);
  }
  return t;
}

void BM_InterpolateCorrection(benchmark::State& state) {
  const SlitTuning t = tuning_table();
  skyweave::synth::SeededRandom random(1);
  std::vector<double> xs(4096);
  for (double& x : xs) x = random.uniform(1.0, 1.0 + (kTunes - 1) * 0.01);
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(interpolate_correction(t, xs[k]));
    // The mask wraps 4095 + 1 to 0, which works because 4096 is a power of two; it has to change
    // with the size of xs.
    k = (k + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpolateCorrection);

// Wavelengths in increasing order, as the rows of a spectrum come.
void BM_InterpolateCorrectionSorted(benchmark::State& state) {
  const SlitTuning t = tuning_table();
  // About 0.0122, a little over the table spacing of 0.01, so successive lookups move on by one or
  // two entries until k wraps. The highest, 1.0 + 4095 * step, is about 50.98, still below the
  // table's end.
  const double step = (kTunes - 1) * 0.01 / 4096.0;
  std::size_t k = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(interpolate_correction(t, 1.0 + step * static_cast<double>(k)));
    k = (k + 1) & 4095;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_InterpolateCorrectionSorted);

struct Files {
  skyweave::synth::TempDir dir;
  std::string spectrum, tune;
};

// The spectrum and tuning tables, written once.
void write_files(Files* f) {
  Files& out = *f;
  {
    out.spectrum = out.dir.file("spec.tbl");
    out.tune = out.dir.file("tune.tbl");
    std::FILE* t = std::fopen(out.tune.c_str(), "w");
    std::fprintf(t, "|wavelength|correction|\n|double    |double    |\n");
    for (int i = 0; i < kTunes; ++i) {
      // Nine-character numbers under ten-character columns keep clear of the header's bars.
      std::fprintf(t, " %9.4f  %9.5f \n", 1.0 + i * 0.01, 1.0 + 0.5 * (i % 17) / 17.0);
    }
    std::fclose(t);
    std::FILE* s = std::fopen(out.spectrum.c_str(), "w");
    std::fprintf(s, "\\char ORIGIN = bench\n|order|wavelength|flux        |error     |bit-flag|\n"
                    "|int  |double    |double      |double    |int     |\n");
    skyweave::synth::SeededRandom random(2);
    for (int r = 0; r < kRows; ++r) {
      std::fprintf(s, " %4d  %9.6f  %11.5f  %8.5f  %7d \n", r % 20 + 1,
                   random.uniform(1.0, 50.0), random.uniform(0.0, 900.0),
                   random.uniform(0.0, 9.0), r % 256);
    }
    std::fclose(s);
  }
}

const Files& files() {
  static Files f;
  // The comma operator turns the void call into an initial value, so write_files runs on the first
  // call alone and both whole-table benchmarks share its files. Callers fetch them before their
  // timed loop.
  static const bool written = (write_files(&f), true);
  (void)written;
  return f;
}

void BM_SlitadjustWholeRun(benchmark::State& state) {
  const Files& f = files();
  // The work is done in a child process, which the benchmark's own CPU column leaves out, so the
  // child's CPU seconds are summed here and reported as a mean per run.
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(SLITADJUST_PROGRAM, f.dir.path(),
                                   {"-i", f.spectrum, "-t", f.tune, "-o", "out.tbl", "-v", "0"});
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the run failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_SlitadjustWholeRun)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

// The same table work through the library alone, in process.
void table_library_pass(const std::string& in_path, const std::string& out_path) {
  TblFileInfo* info = nullptr;
  const int in = tbl_open(in_path.c_str(), &info);
  int n = 0;
  tbl_numcheck(in, &n);
  std::vector<float> flux(n), error(n);
  std::vector<int> flag(n);
  for (int r = 0; r < n; ++r) {
    // order and w are read for their cost alone; the output gets those two columns through
    // tbl_link.
    int order = 0;
    double w = 0, fl = 0, e = 0;
    tbl_colval(in, r, 0, TBL_TYPE_INT, &order);
    tbl_colval(in, r, 1, TBL_TYPE_DOUBLE, &w);
    tbl_colval(in, r, 2, TBL_TYPE_DOUBLE, &fl);
    tbl_colval(in, r, 3, TBL_TYPE_DOUBLE, &e);
    tbl_colval(in, r, 4, TBL_TYPE_INT, &flag[r]);
    flux[r] = static_cast<float>(fl);
    error[r] = static_cast<float>(e);
  }
  const int out = tbl_openw(out_path.c_str());
  tbl_link(in, out);
  // Counted from 0, these are flux, error and bit-flag; order and wavelength stay. The new columns
  // reuse the dropped names.
  for (int c : {2, 3, 4}) tbl_delcol(out, c);
  // tbl_setcol fills these in, and the tbl_setcolval calls need them to find their columns.
  int cf = 0, ce = 0, cb = 0;
  tbl_setcol(out, "flux", "real", "Jy", "", 1.0, 0.0, 18, 6, &cf);
  tbl_setcol(out, "error", "real", "Jy", "", 1.0, 0.0, 18, 6, &ce);
  tbl_setcol(out, "bit-flag", "int", "", "", 1.0, 0.0, 10, 0, &cb);
  tbl_setcolval_f(out, cf, "r", n, flux.data());
  tbl_setcolval_f(out, ce, "r", n, error.data());
  tbl_setcolval_i(out, cb, "i", n, flag.data());
  tbl_write(out);
  tbl_close(out);
  tbl_close(in);
}

void BM_TableLibraryAlone(benchmark::State& state) {
  const Files& f = files();
  for (auto _ : state) {
    table_library_pass(f.spectrum, f.dir.file("lib.tbl"));
    skyweave::forget_output_files();  // the next pass writes the same name again
  }
}
BENCHMARK(BM_TableLibraryAlone)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
