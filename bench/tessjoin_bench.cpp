// tessjoin's speed, as whole runs of the program. Joining: an 8192 x 8192
// mosaic from 64 float tiles of 1024 x 1024 (cached in $TMPDIR between
// runs), without and with a coverage list (the coverage pass and the
// statistics); reported with the peak memory in bytes per GRF pixel. The
// minimal road: tesssum of the cached 2048 x 2048 regridded set into tiles
// of 500 pixels, then tessjoin of the image tiles (with the coverage
// tiles), of the coverage tiles and of the uncertainty tiles, files
// included.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/program_cost.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "synth/tile_images.h"

namespace {

constexpr long kGrid = 8192;
constexpr long kTile = 1024;

struct TileSet {
  std::string grf, table, cov_list;
};

// Writes into `dir`; the table and list name the files under `final_dir`.
void write_tile_set(const std::string& dir, const std::string& final_dir) {
  const skyweave::synth::FrameDescription grid = skyweave::synth::grf_grid(kGrid, kGrid);
  skyweave::synth::write_grf_table(dir + "/grf.tbl", grid);
  std::vector<skyweave::synth::GeometryRow> rows;
  std::string covs;
  for (long ty = 0; ty < kGrid / kTile; ++ty) {
    for (long tx = 0; tx < kGrid / kTile; ++tx) {
      skyweave::synth::TileImage t;
      t.x_offset = static_cast<int>(tx * kTile);
      t.y_offset = static_cast<int>(ty * kTile);
      t.nx = t.ny = kTile;
      t.values.assign(kTile * kTile, 1000.0 + static_cast<double>(tx + ty));
      const std::string name = "t_" + std::to_string(rows.size() + 1);
      skyweave::synth::write_tile_image(dir + "/" + name + "_Image.fits", grid, t);
      t.prodtype = "COVERAGE";
      for (long k = 0; k < kTile * kTile; ++k) t.values[k] = static_cast<double>(1 + k % 13);
      skyweave::synth::write_tile_image(dir + "/" + name + "_Cov.fits", grid, t);
      rows.push_back({static_cast<int>(kTile), static_cast<int>(kTile), t.x_offset, t.y_offset,
                      name + "_Image.fits"});
      covs += final_dir + "/" + name + "_Cov.fits\n";
    }
  }
  std::string text = skyweave::synth::geometry_table_text(final_dir + "/", rows);
  text.replace(text.find("image_id"), 8, "Tile_id ");
  skyweave::synth::write_text_file(dir + "/tiles.tbl", text);
  skyweave::synth::write_text_file(dir + "/covs.lst", covs);
}

// The tile set in a folder kept between runs, written beside it first.
const TileSet& tile_set() {
  static const TileSet set = [] {
    const char* tmp = std::getenv("TMPDIR");
    const std::string dir = std::string(tmp != nullptr ? tmp : "/tmp") + "/skyweave-jointiles-" +
                            std::to_string(kGrid) + "-" + std::to_string(kTile);
    struct stat st {};
    if (stat(dir.c_str(), &st) != 0) {
      const std::string part = dir + ".part" + std::to_string(getpid());
      mkdir(part.c_str(), 0755);
      write_tile_set(part, dir);
      std::rename(part.c_str(), dir.c_str());
    }
    return TileSet{dir + "/grf.tbl", dir + "/tiles.tbl", dir + "/covs.lst"};
  }();
  return set;
}

void join(benchmark::State& state, bool coverage) {
  const TileSet& set = tile_set();
  skyweave::synth::TempDir out;
  std::vector<std::string> args = {"-f", set.grf, "-g", set.table, "-o", "mosaic.fits"};
  if (coverage) args.insert(args.end(), {"-c", set.cov_list});
  RunCost cost;
  for (auto _ : state) {
    cost = run_child(TESSJOIN_PROGRAM, out.path(), args);
    if (cost.exit_status != 0) state.SkipWithError("tessjoin failed");
  }
  state.counters["peak_RSS_MB"] = cost.peak_rss_kb / 1024.0;
  state.counters["RSS_bytes/GRF_px"] =
      cost.peak_rss_kb * 1024.0 / static_cast<double>(kGrid * kGrid);
}

void BM_Join64Tiles(benchmark::State& state) { join(state, false); }
void BM_Join64TilesCoverage(benchmark::State& state) { join(state, true); }
BENCHMARK(BM_Join64Tiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Join64TilesCoverage)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The list of `tiles` with "_Image.fits" turned into `suffix`.
std::string renamed(const std::string& tiles, const std::string& suffix) {
  std::string out;
  for (const std::string& line : skyweave::synth::masked_date_lines(tiles)) {
    out += line.substr(0, line.size() - 11) + suffix + "\n";
  }
  return out;
}

void BM_MinimalRoad2048(benchmark::State& state) {
  static const skyweave::synth::RegriddedSet set =
      skyweave::synth::cached_regridded_set(skyweave::synth::RegriddedSetSpec{});
  skyweave::synth::TempDir out;
  const std::vector<std::string> sum = {
      "-f",      set.grf,      "-g",  set.geometry, "-u",  set.unc_list, "-uu",
      "-c",      set.cov_list, "-to", "t.tbl",      "-ti", "t.map",      "-tu",
      "unc.lst", "-tx",        "500", "-ty",        "500", "-o",         "sum"};
  for (auto _ : state) {
    bool ok = run_child(TESSSUM_PROGRAM, out.path(), sum).exit_status == 0;
    const std::string tiles = skyweave::synth::read_text_file(out.file("sum_Tiles_List"));
    skyweave::synth::write_text_file(out.file("cov.lst"), renamed(tiles, "_Cov.fits"));
    for (const std::vector<std::string>& j :
         {std::vector<std::string>{"-g", "t.tbl", "-c", "cov.lst", "-o", "image.fits"},
          std::vector<std::string>{"-g", "cov.lst", "-o", "cov.fits"},
          std::vector<std::string>{"-g", "unc.lst", "-o", "unc.fits"}}) {
      std::vector<std::string> args = {"-f", set.grf};
      args.insert(args.end(), j.begin(), j.end());
      ok = ok && run_child(TESSJOIN_PROGRAM, out.path(), args).exit_status == 0;
    }
    if (!ok) state.SkipWithError("the road failed");
  }
}
BENCHMARK(BM_MinimalRoad2048)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
