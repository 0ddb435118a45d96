// colorlink's steps on large fields. Goals, not tests:
//   BM_ReadOrlix   one list of 10^6 rows, the eight columns and an SNR
//                  column: at least 6e5 rows/s (items_per_second)
//   BM_InputSort   the input sort of 10^6 random keys: at most 0.35 s
//   BM_Linkage     cross-band linkage of two bands of 10^6 over 10^4 x 10^4
//                  px, 10 arcsec windows: at most 0.6 s
//   BM_DumpSort    the dump sort of 10^6 entries: at most 0.3 s
//   BM_Chains      inconsistent-chain processing on BM_Linkage's field: at
//                  most 0.3 s
//   BM_ExcessRejection  excess linkage and linkage rejection, three bands
//                  of 10^5 with 20 % companions: at most 0.3 s
//   BM_MergeEngine linkage to sorted merged sources on BM_Linkage's field:
//                  at most 1.5 s
//   BM_WriteTable  the band-merged table and counts file of that field
//                  (10^6 rows): at most 0.8 s of processor time
//   BM_MergedSort  the sort of 10^6 merged sources: at most 0.2 s
//   BM_Statistics  the statistics of 10^6 merged sources of three bands:
//                  at most 0.3 s
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/quiet_stdout.h"
#include "merge/colorlink/colorlink_chains.h"
#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_excess.h"
#include "merge/colorlink/colorlink_input.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_rejection.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_stats.h"
#include "merge/colorlink/colorlink_table.h"
#include "synth/merge_catalogues.h"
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

// The field of `spec`, written as lists and read and sorted as a run reads
// them.
ColorlinkSources read_field(const MergeFieldSpec& spec) {
  const TempDir dir;
  const MergeField field = make_merge_field(spec);
  const std::vector<std::string> lists = write_merge_field(dir, field, spec);
  ColorlinkFiles files;
  for (int b = 0; b < spec.nbands; ++b) files.input[b] = lists[b];
  files.input_count = spec.nbands;
  const QuietStdout quiet;
  colorlink_reset_settings();
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  ColorlinkSources s;
  read_ORLIX_input_data_files(files, ColorlinkNamelist(), &bpru, &trace, &s);
  return s;
}

// Two bands of 10^6 sources of one million objects.
const ColorlinkSources& linkage_field() {
  static const ColorlinkSources sources = [] {
    MergeFieldSpec spec;
    spec.objects = kRows;
    return read_field(spec);
  }();
  return sources;
}

void BM_Linkage(benchmark::State& state) {
  const ColorlinkSources& s = linkage_field();
  // The settings the read left: windows of 10 arcsec in pixels.
  x_y_window[0] = x_y_window[1] = 10.0;
  long_axis = 1;
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  for (auto _ : state) {
    // The cells are allocated and cleared outside the linkage proper.
    state.PauseTiming();
    MergeCandidateArray cells;
    cells.allocate(s.nbands, s.maxsrc);
    state.ResumeTiming();
    if (cross_band_linkage(s, &bpru, trace, &cells) != 1) state.SkipWithError("linkage failed");
    benchmark::DoNotOptimize(&cells);
  }
}
BENCHMARK(BM_Linkage)->Unit(benchmark::kMillisecond);

void BM_Chains(benchmark::State& state) {
  const ColorlinkSources& s = linkage_field();
  x_y_window[0] = x_y_window[1] = 10.0;
  long_axis = 1;
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  MergeCandidateArray linked;
  linked.allocate(s.nbands, s.maxsrc);
  cross_band_linkage(s, &bpru, trace, &linked);
  for (auto _ : state) {
    state.PauseTiming();
    MergeCandidateArray cells = linked;
    state.ResumeTiming();
    if (inconsistent_chain_proc(s, trace, &cells) != 1) state.SkipWithError("chains failed");
    benchmark::DoNotOptimize(&cells);
  }
}
BENCHMARK(BM_Chains)->Unit(benchmark::kMillisecond);

// Three bands of 10^5 objects, a fifth with a companion, as dense as
// BM_Linkage's field; linked and chained outside the measure.
const MergeCandidateArray& chained_groups_field(const ColorlinkSources& s) {
  static const MergeCandidateArray cells = [&s] {
    MergeCandidateArray c;
    c.allocate(s.nbands, s.maxsrc);
    ColorlinkBpru bpru{};
    ColorlinkTraceIds trace;
    cross_band_linkage(s, &bpru, trace, &c);
    inconsistent_chain_proc(s, trace, &c);
    return c;
  }();
  return cells;
}

void BM_ExcessRejection(benchmark::State& state) {
  static const ColorlinkSources s = [] {
    MergeFieldSpec spec;
    spec.nbands = 3;
    spec.objects = kRows / 10;
    spec.width = spec.height = 3162.0;
    spec.companion_fraction = 0.2;
    return read_field(spec);
  }();
  x_y_window[0] = x_y_window[1] = 10.0;
  long_axis = 1;
  const MergeCandidateArray& chained = chained_groups_field(s);
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  for (auto _ : state) {
    state.PauseTiming();
    MergeCandidateArray cells = chained;
    state.ResumeTiming();
    if (excess_linkage_proc(s, trace, &cells) != 1 ||
        linkage_rejection_proc(s, bpru, trace, &cells) != 1)
      state.SkipWithError("excess linkage or rejection failed");
    benchmark::DoNotOptimize(&cells);
  }
}
BENCHMARK(BM_ExcessRejection)->Unit(benchmark::kMillisecond);

void BM_DumpSort(benchmark::State& state) {
  SeededRandom random(3);
  std::vector<DumpEntry> entries(kRows);
  for (DumpEntry& e : entries) e.srcid = static_cast<int>(random.uniform() * kRows);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<DumpEntry> copy = entries;
    state.ResumeTiming();
    sort_dump_data(&copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_DumpSort)->Unit(benchmark::kMillisecond);

// The merge from linkage to the sorted merged sources.
int merge_field(ColorlinkSources* s, ColorlinkMerged* merged) {
  x_y_window[0] = x_y_window[1] = 10.0;
  long_axis = 1;
  ColorlinkBpru bpru{};
  ColorlinkTraceIds trace;
  MergeCandidateArray cells;
  cells.allocate(s->nbands, s->maxsrc);
  if (cross_band_linkage(*s, &bpru, trace, &cells) != 1) return 0;
  if (inconsistent_chain_proc(*s, trace, &cells) != 1) return 0;
  return position_refinement(trace, s, &cells, merged);
}

void BM_MergeEngine(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    ColorlinkSources s = linkage_field();
    ColorlinkMerged merged;
    state.ResumeTiming();
    if (merge_field(&s, &merged) != 1) state.SkipWithError("the merge failed");
    benchmark::DoNotOptimize(merged.list.data());
  }
}
BENCHMARK(BM_MergeEngine)->Unit(benchmark::kMillisecond);

void BM_WriteTable(benchmark::State& state) {
  ColorlinkSources s = linkage_field();
  ColorlinkMerged merged;
  if (merge_field(&s, &merged) != 1) state.SkipWithError("the merge failed");
  TempDir dir;
  ColorlinkFiles files;
  files.input[0] = "band1.tbl";
  files.input[1] = "band2.tbl";
  files.output = dir.file("merged.tbl");
  files.counts = dir.file("counts.txt");
  files.stat = dir.file("stat.txt");  // begun, and left unfinished
  project = 1;
  const ColorlinkNamelist nl;
  for (auto _ : state) {
    state.PauseTiming();
    const bool begun = colorlink_begin_outputs(files);
    state.ResumeTiming();
    if (!begun || write_output_data_file(files, nl, s, merged) != 1)
      state.SkipWithError("the table could not be written");
    state.PauseTiming();
    colorlink_discard_outputs();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<long long>(s.nsrc[0] + s.nsrc[1] - merged.absorbed));
}
BENCHMARK(BM_WriteTable)->Unit(benchmark::kMillisecond);

void BM_MergedSort(benchmark::State& state) {
  SeededRandom random(4);
  std::vector<MergedSource> list(kRows);
  for (MergedSource& m : list) m.y = random.uniform(0, 10000);
  long_axis = 1;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<MergedSource> copy = list;
    state.ResumeTiming();
    sort_merged_sources(&copy);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_MergedSort)->Unit(benchmark::kMillisecond);

void BM_Statistics(benchmark::State& state) {
  colorlink_reset_settings();
  project = 1;
  snr_value_flag = 0;
  SeededRandom random(5);
  ColorlinkSources s;
  s.nbands = 3;
  s.maxsrc = kRows;
  ColorlinkMerged merged;
  merged.list.resize(kRows);
  s.orlix.assign(static_cast<std::size_t>(kRows + 1) * 3, OrlixRecord{});
  for (int b = 0; b < 3; ++b) {
    s.nsrc[b] = kRows;
    abs_band[b] = b;
    for (int k = 0; k < kRows; ++k) {
      OrlixRecord& r = s.orlix_at(k, b);
      r.x = random.uniform(0, 10000);
      r.y = random.uniform(0, 10000);
      r.var_x = r.var_y = 0.01;
      r.snr = static_cast<float>(random.uniform(5, 3000));
      merged.list[static_cast<std::size_t>(k)].member[b] = k;
    }
  }
  MergeCandidateArray cells;
  cells.allocate(3, kRows);
  const ColorlinkBpru bpru{};
  TempDir dir;
  ColorlinkFiles files;
  files.output = dir.file("merged.tbl");
  files.counts = dir.file("counts.txt");
  files.stat = dir.file("stat.txt");
  for (auto _ : state) {
    state.PauseTiming();
    const bool begun = colorlink_begin_outputs(files);
    state.ResumeTiming();
    const QuietStdout quiet;
    if (!begun || compute_statistics(files.stat, files.output, s, bpru, cells, merged) != 1)
      state.SkipWithError("the statistics could not be written");
    state.PauseTiming();
    colorlink_discard_outputs();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Statistics)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
