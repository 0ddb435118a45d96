// colorlink's steps on large fields. Goals, not tests:
//   BM_ReadOrlix   one list of 10^6 rows, the eight columns and an SNR
//                  column: at least 6e5 rows/s (items_per_second)
//   BM_InputSort   the input sort of 10^6 random keys: at most 0.35 s
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_settings.h"
#include "synth/point_source_lists.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace {

using namespace skyweave::synth;

constexpr int kRows = 1000000;

// Two lists over 10^4 x 10^4 px: the first of kRows sources with an SNR
// column, the second of one source.
const ColorlinkFiles& orlix_lists() {
  static TempDir dir;
  static const ColorlinkFiles files = [] {
    SeededRandom random(1);
    OrlixListSpec big;
    big.naxis1 = big.naxis2 = 10000;
    big.optional = {{"SNR", 8, "real"}};
    big.sources.reserve(kRows);
    for (int k = 0; k < kRows; ++k) {
      OrlixSource s(k + 1, random.uniform(0, 10000), random.uniform(0, 10000));
      s.delta_x = random.uniform(0.05, 0.35);
      s.delta_y = random.uniform(0.05, 0.35);
      s.delta_xy = delta_xy_of(random.uniform(-0.5, 0.5) * s.delta_x * s.delta_y);
      s.optional = {std::to_string(static_cast<int>(random.uniform(5, 3000)))};
      big.sources.push_back(std::move(s));
    }
    OrlixListSpec small = big;
    small.channel = 2;
    small.sources.resize(1);
    ColorlinkFiles f;
    f.input[0] = write_orlix_list(dir, "big.tbl", big);
    f.input[1] = write_orlix_list(dir, "small.tbl", small);
    f.input_count = 2;
    return f;
  }();
  return files;
}

// Standard output to /dev/null while it lives: the reader's timing lines
// stay out of the benchmark's report.
class QuietStdout {
 public:
  QuietStdout() : saved_(dup(1)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~QuietStdout() {
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
  }
  QuietStdout(const QuietStdout&) = delete;
  QuietStdout& operator=(const QuietStdout&) = delete;

 private:
  int saved_;
};

void BM_ReadOrlix(benchmark::State& state) {
  const ColorlinkFiles& files = orlix_lists();
  ColorlinkNamelist nl;
  nl.opt_column[0] = "SNR";
  nl.opt_column_count = 1;
  for (auto _ : state) {
    const QuietStdout quiet;
    colorlink_reset_settings();
    snr_value_flag = 0;
    ColorlinkBpru bpru{};
    ColorlinkTraceIds trace;
    ColorlinkSources sources;
    const int result = read_ORLIX_input_data_files(files, nl, &bpru, &trace, &sources);
    if (result != 1) state.SkipWithError("the lists could not be read");
    benchmark::DoNotOptimize(sources.orlix.data());
  }
  state.SetItemsProcessed(state.iterations() * (kRows + 1));
}
BENCHMARK(BM_ReadOrlix)->Unit(benchmark::kMillisecond);

void BM_InputSort(benchmark::State& state) {
  SeededRandom random(2);
  std::vector<double> keys(kRows);
  for (double& k : keys) k = random.uniform(0, 10000);
  for (auto _ : state) benchmark::DoNotOptimize(colorlink_shell_sort_order(keys).data());
}
BENCHMARK(BM_InputSort)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
