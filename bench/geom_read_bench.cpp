// BM_GeomRead/<module>: the geometry-table read of one module over a table
// of 2000 rows, each naming its own 8 x 8 regridded frame (the header of
// every frame is opened and checked, as the runs do). Items are rows.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "coadd/tesssum/tesssum.h"
#include "outliers/tesscull/tesscull.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

// Times two modules reading the same geometry table, each pass starting from fresh file, frame and
// status objects. Both cases get the path from geometry_table(), which writes the frames and the
// table on its first call and returns the same path afterwards. A pass must run the module's
// init_const, then set files.geom_in, then read; the status code and row count are checked after
// the read.
constexpr int kRows = 2000;

// The frames and their table, written once for every case.
const std::string& geometry_table() {
  // Static and declared before table, because the initializer of table writes through dir.
  static skyweave::synth::TempDir dir;
  static const std::string table = [] {
    const auto grid = skyweave::synth::grf_grid(512, 512);
    std::vector<skyweave::synth::GeometryRow> rows;
    for (int k = 0; k < kRows; ++k) {
      // Both remainders stay within 0 to 499, so x + 8 and y + 8 reach at most 507 and the frame
      // fits the 512-wide grid. Row 14 gives x = 518 % 500 = 18 and y = 742 % 500 = 242.
      const int x = (k * 37) % 500, y = (k * 53) % 500;
      const std::string name = "f" + std::to_string(k) + ".fits";
      skyweave::synth::write_float_image(dir.file(name),
                                         skyweave::synth::regridded_frame(grid, x, y, 8, 8),
                                         std::vector<float>(64, 1.0f));
      rows.push_back({8, 8, x, y, name});
    }
    const std::string path = dir.file("geom.tbl");
    skyweave::synth::write_text_file(path,
                                     skyweave::synth::geometry_table_text(dir.path() + "/", rows));
    return path;
  }();
  return table;
}

void BM_GeomReadTesssum(benchmark::State& state) {
  const std::string& table = geometry_table();
  for (auto _ : state) {
    TesssumFiles files{};
    TesssumFrames frames;
    TesssumTileNames names;
    TesssumParams params{};
    ModuleStatus status;
    tesssum_init_const(&files, &frames, &names, &params, &status);
    // Set after init_const, which is handed files as well. snprintf bounds the copy to the array
    // and terminates it.
    std::snprintf(files.geom_in, sizeof files.geom_in, "%s", table.c_str());
    tesssum_read_geom(&params, &files, &frames, &status);
    if (status.code != 0 || frames.frames.size() != kRows) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GeomReadTesssum)->Unit(benchmark::kMillisecond);

void BM_GeomReadTesscull(benchmark::State& state) {
  const std::string& table = geometry_table();
  for (auto _ : state) {
    TesscullFiles files{};
    TesscullFrames frames;
    TesscullWorkNames names;
    TesscullParams params{};
    ModuleStatus status;
    tesscull_init_const(&files, &frames, &names, &params, &status);
    std::snprintf(files.geom_in, sizeof files.geom_in, "%s", table.c_str());
    tesscull_read_geom(&params, &files, &frames, &status);
    if (status.code != 0 || frames.frames.size() != kRows) state.SkipWithError("read failed");
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_GeomReadTesscull)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
