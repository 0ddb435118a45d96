// idlookup: the whole program finding the last row of a 10^6-row
// three-band merged table by IDNum (goal: at most 1 s).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/program_cost.h"
#include "synth/temp_dir.h"

namespace {

// Measures a child process that looks up one IDNum in a generated table. BM_Lookup writes the
// table and its list file before the timing loop, so only the program runs are timed, then reports
// their mean CPU seconds beside the elapsed time.
constexpr int kRows = 1000000;

void write_table(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "w");
  std::fprintf(f, "\\INT NBands = 3\n"
                  "| IDNum|    X    |  Delta_X |    Y    |  Delta_Y | Delta_XY |CnfFlg"
                  "|srcid1|    flux1   |deltflux1|srcid2|    flux2   |deltflux2"
                  "|srcid5|    flux5   |deltflux5|\n"
                  "|  int |   real  |   real   |   real  |   real   |   real   | char "
                  "|  int |    real    |   real  |  int |    real    |   real  "
                  "|  int |    real    |   real  |\n");
  for (int r = 1; r <= kRows; ++r) {
    // Field widths follow the bar spacing of the header: the leading fields take 67 characters and
    // each band adds 7 + 13 + 10 = 30. IDNum equals the row number, so the last row holds the
    // 1000000 that is looked up, which just fills %7d.
    std::fprintf(f, "%7d%10.3f%11.3e%10.3f%11.3e%11.3e 000000", r, r * 0.01, 0.1, 5.0, 0.1, 0.01);
    for (int b = 0; b < 3; ++b) std::fprintf(f, "%7d%13.5e%10.2e", r, 12.5, 0.5);
    std::fputc('\n', f);
  }
  std::fclose(f);
}

void BM_Lookup(benchmark::State& state) {
  skyweave::synth::TempDir dir;
  write_table(dir.file("merged.tbl"));
  std::FILE* list = std::fopen(dir.file("list.txt").c_str(), "w");
  std::fprintf(list, "3\nmerged.tbl\n");
  std::fclose(list);
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost =
        run_child(IDLOOKUP_PROGRAM, dir.path(), {"list.txt", "M", std::to_string(kRows)});
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the lookup failed");
  }
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
// Real time is used because the work happens in the child, where the CPU time of this process
// would miss it.
BENCHMARK(BM_Lookup)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
