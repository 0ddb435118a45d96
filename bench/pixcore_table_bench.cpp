// pixcore's every-column table list (stampcut's and starblank's point
// tables) on a table of one row and state.range(0) columns: Open,
// CountAndAllocate and ReadData. Each column is found once by name, so the
// time per column stays flat as the table widens. Items are columns.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"

namespace {

const std::string& wide_table(int columns) {
  static skyweave::synth::TempDir dir;
  static std::map<int, std::string> paths;
  auto found = paths.find(columns);
  if (found != paths.end()) return found->second;
  const std::string name = "wide" + std::to_string(columns) + ".tbl";
  return paths[columns] = skyweave::synth::write_tarn_table(
             dir, name, skyweave::synth::tarn_numeric_table(1, columns));
}

void BM_EveryColumnOfAWideTable(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const std::string& path = wide_table(columns);
  pixcore::object::Stat.code = 0;
  for (auto _ : state) {
    pixcore::TableInputList table(path.c_str(), pixcore::kRequired, 0, nullptr);
    table.Open("r");
    table.CountAndAllocate();
    table.ReadData();
    benchmark::DoNotOptimize(table.columns);
  }
  state.SetItemsProcessed(state.iterations() * columns);
}
BENCHMARK(BM_EveryColumnOfAWideTable)
    ->Arg(2000)
    ->Arg(8000)
    ->Arg(32000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
