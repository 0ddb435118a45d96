// tbl_colval over a 100,000-row x 20-column table read row by row. The
// cost of a block of rows must not grow with the index of its first row:
// each table keeps its own place, so the next row costs one line.
#include <benchmark/benchmark.h>

#include <string>

#include "support/table/tarn.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

constexpr int kRows = 100000;
constexpr int kCols = 20;
constexpr int kBlock = 1000;

const std::string& table_path() {
  static skyweave::synth::TempDir dir;
  static const std::string path = [] {
    std::string p = dir.file("bench.tbl");
    skyweave::synth::write_text_file(
        p, skyweave::synth::tarn_table_text(skyweave::synth::tarn_numeric_table(kRows, kCols)));
    return p;
  }();
  return path;
}

double read_row(int h, int row) {
  double sum = 0.0;
  for (int c = 0; c < kCols; ++c) {
    double v = 0.0;
    tbl_colval(h, row, c, TBL_TYPE_DOUBLE, &v);
    sum += v;
  }
  return sum;
}

// Every cell of the table, rows in order.
void BM_ColvalWholeTable(benchmark::State& state) {
  int h = tbl_open(table_path().c_str(), nullptr);
  for (auto _ : state) {
    double sum = 0.0;
    for (int r = 0; r < kRows; ++r) sum += read_row(h, r);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRows);
  tbl_close(h);
}
BENCHMARK(BM_ColvalWholeTable)->Unit(benchmark::kMillisecond);

// A block of rows starting at row state.range(0); items are rows.
void BM_ColvalBlockAt(benchmark::State& state) {
  const int start = static_cast<int>(state.range(0));
  int h = tbl_open(table_path().c_str(), nullptr);
  for (auto _ : state) {
    state.PauseTiming();
    read_row(h, start > 0 ? start - 1 : 0);  // place the cursor before the block
    state.ResumeTiming();
    double sum = 0.0;
    for (int r = start; r < start + kBlock; ++r) sum += read_row(h, r);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kBlock);
  tbl_close(h);
}
BENCHMARK(BM_ColvalBlockAt)
    ->Arg(0)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(98000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
