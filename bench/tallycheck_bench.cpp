// tallycheck: the whole program summarising a 10^6-row three-band merged
// table with SNR, Delta_X and Delta_Y per band (goal: at most 1.5 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/program_cost.h"
#include "synth/temp_dir.h"

namespace {

constexpr int kRows = 1000000;

// The data rows carry no separators, so each printf width must equal its column's width from bar
// to bar: "| IDNum" takes 7 characters and so does %7d, which 1000000 fills completely. A longer
// number would push the rest of its row out of line with the header.
void write_table(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "\\INT NBands = 3\n"
                  "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |CnfFlg");
  const int bands[] = {1, 2, 5};
  for (int b : bands) {
    std::fprintf(f, "|srcid%d|    flux%d   |deltflux%d|   SNR_%d|Delta_X_%d|Delta_Y_%d", b, b, b,
                 b, b, b);
  }
  std::fprintf(f, "|\n|  int |   real  |   real   |   real  |   real   |   real   | char ");
  for (int b = 0; b < 3; ++b) std::fprintf(f, "|  int |    real    |   real  |real    |real     |real     ");
  std::fprintf(f, "|\n|\n");
  for (int r = 1; r <= kRows; ++r) {
    std::fprintf(f, "%7d%10.3f%11.3e%10.3f%11.3e%11.3e %s", r, r * 0.01, 0.1, 5.0, 0.1, 0.01,
                 r % 13 == 0 ? "000200" : "000100");
    for (int b = 0; b < 3; ++b) {
      // Blanks at most one band per row: row 2 loses the third band, row 3 the second, row 4 the
      // first, and row 5 keeps all three. Both branches print 59 characters, so the bands after a
      // blank one stay in their columns.
      if ((r + b) % 4 == 0) {
        std::fprintf(f, "      0     -9.9e+09  -9.9e+09 -9.9e+09  -9.9e+09  -9.9e+09");
      } else {
        std::fprintf(f, "%7d%13.5e%10.2e%9.2f %9.4f %9.4f", r, 12.5, 0.5, (r % 37) * 1.0, 0.1,
                     0.2);
      }
    }
    std::fputc('\n', f);
  }
  std::fclose(f);
}

void BM_Tally(benchmark::State& state) {
  skyweave::synth::TempDir dir;
  write_table(dir.file("merged.tbl"));
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(TALLYCHECK_PROGRAM, dir.path(),
                                   {"-b", "merged.tbl", "-q", "qa.txt", "-c", "2"});
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the summary failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
// Wall time, because the work happens in a child process that this process's own CPU clock does
// not count.
BENCHMARK(BM_Tally)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
