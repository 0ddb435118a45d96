// starfit's speed. BM_PrfLookup/<regions>: getArray at scattered detector
// positions with one PRF over the whole detector, or 16 PRFs each on one
// tile of a 4 x 4 grid (the last PRF the furthest scan). BM_ReadPrf: a
// 301 x 301 PRF table read from its map and image and normalised.
// BM_GroupUserList: 10^5 user positions over a square degree sorted and
// every neighbour group searched (Angular_Distance 2").
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/object.h"
#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/prf_readers.h"
#include "starfit/user_list.h"
#include "tests/synth/fits_frames.h"
#include "tests/synth/prf_maps.h"
#include "tests/synth/seeded_random.h"
#include "tests/synth/temp_dir.h"

namespace {

using skyweave::synth::PrfMapRow;
using skyweave::synth::TempDir;

constexpr int kDetector = 1024;

skyweave::synth::TempDir& bench_dir() {
  static TempDir dir;
  return dir;
}

// A Gaussian PRF image of n x n samples.
std::string prf_image(const std::string& name, int n) {
  skyweave::synth::FrameDescription prf;
  prf.nx = prf.ny = n;
  prf.background = 1e-4;
  prf.stars = {{(n + 1) / 2.0, (n + 1) / 2.0, 1.0, n / 12.0}};
  const std::string path = bench_dir().file(name);
  skyweave::synth::write_frame(path, prf);
  return path;
}

// A map of `tiles` x `tiles` regions over the detector, PRF k on tile k.
std::string prf_map(const std::string& name, int tiles, int n) {
  const int side = kDetector / tiles;
  std::vector<std::string> keys = {"\\int Number_PRF = " + std::to_string(tiles * tiles),
                                   "\\int ImageX = " + std::to_string(kDetector),
                                   "\\int ImageY = " + std::to_string(kDetector)};
  std::vector<PrfMapRow> rows;
  const std::string image = prf_image(name + ".fits", n);
  for (int k = 0; k < tiles * tiles; ++k) {
    keys.push_back("\\char PRF_Filename_" + std::to_string(k + 1) + " = " + image);
    rows.push_back({k + 1, side, side, (k % tiles) * side + 1, (k / tiles) * side + 1});
  }
  return skyweave::synth::write_prf_map(bench_dir(), name + ".tbl", keys, rows);
}

// The class library's namelist section and command line for the readers.
class Parameters {
 public:
  explicit Parameters(const std::string& map, int factor)
      : text_("\n PRF_Map = " + map + ",\n PRF_ResampleX_Factor = " + std::to_string(factor) +
              ",\n PRF_ResampleY_Factor = " + std::to_string(factor)) {
    pixcore::object::Buffer = text_.data();
    pixcore::object::Argc = 3;
    pixcore::object::Argv = argv_;
  }

 private:
  std::string text_;
  char program_[8] = "starfit";
  char option_[3] = "-n";
  char file_[3] = "nl";
  char* argv_[4] = {program_, option_, file_, nullptr};
};

std::unique_ptr<starfit::PRF_ARRAY> load(const std::string& map, int factor) {
  Parameters parameters(map, factor);
  auto table = std::make_unique<starfit::PRF_ARRAY>(
      starfit::PRFResampleXLabel, starfit::PRFResampleYLabel, starfit::NormalizationRadiusLabel,
      pixcore::kOptionalFatal);
  table->Parse();
  starfit::Read_PRF(*table);
  return table;
}

void BM_PrfLookup(benchmark::State& state) {
  const int regions = static_cast<int>(state.range(0));
  const int tiles = regions == 1 ? 1 : 4;
  auto table = load(prf_map("lookup" + std::to_string(regions), tiles, 25), 5);
  skyweave::synth::SeededRandom random(7);
  std::vector<double> xy(2048);
  for (double& v : xy) v = random.uniform(0.0, kDetector);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->getArray(xy[i], xy[i + 1]));
    i = (i + 2) & 2047;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrfLookup)->Arg(1)->Arg(16);

void BM_ReadPrf(benchmark::State& state) {
  const std::string map = prf_map("read", 1, 301);
  for (auto _ : state) {
    auto table = load(map, 5);
    benchmark::DoNotOptimize(table->getArray(1.0, 1.0));
  }
}
BENCHMARK(BM_ReadPrf)->Unit(benchmark::kMillisecond);

void BM_GroupUserList(benchmark::State& state) {
  const int n = 100000;
  const double distance = 2.0;
  skyweave::synth::SeededRandom random(31);
  std::vector<double> ra(n), dec(n);
  for (int i = 0; i < n; ++i) {
    ra[i] = random.uniform(150.0, 151.0);
    dec[i] = random.uniform(2.0, 3.0);
  }
  for (auto _ : state) {
    const starfit::UserListOrder order = starfit::SortUserList(ra.data(), dec.data(), n, distance);
    size_t members = 0;
    for (int r = 0; r < n; ++r) {
      members += starfit::FindUserGroup(order, ra.data(), dec.data(), r, distance).size();
    }
    benchmark::DoNotOptimize(members);
  }
}
BENCHMARK(BM_GroupUserList)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
