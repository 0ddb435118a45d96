// platshift: the line loop (platshift_copy) over an in-memory source of
// 10^6 lines, a tenth of them marked (each activating the line after it),
// beside a plain getline-and-trim copy of the same source; and the whole
// program on a 500,000-line source file, committed through the writer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/program_cost.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "utilities/platshift/platshift.h"

namespace {

// Compares platshift's line loop with a plain trimming copy of the same text, then times the whole
// program on a file. source_text() works in groups of ten lines: a marker, the line it governs,
// and eight statements ending in two blanks, so a million lines hold 100,000 markers.
// million_lines() builds the large text once, and both in-memory cases read their own copy of it
// and write to /dev/null.
std::string source_text(int lines) {
  std::string text;
  for (int k = 0; k < lines; ++k) {
    if (k % 10 == 0) {
      text += "c%%%Win: a 1\n";
    } else if (k % 10 == 1) {
      text += "c     call winonly(" + std::to_string(k) + ")\n";
    } else {
      text += "      x = " + std::to_string(k) + "  \n";
    }
  }
  return text;
}

const std::string& million_lines() {
  static const std::string text = source_text(1000000);
  return text;
}

void BM_PlatshiftLineLoop(benchmark::State& state) {
  std::string text = million_lines();
  std::FILE* sink = std::fopen("/dev/null", "w");
  std::FILE* quiet = std::fopen("/dev/null", "w");
  skyweave::lines::LineWriter messages(quiet);
  for (auto _ : state) {
    PlatshiftPass pass;
    // Reopened for each pass so that reading starts again at the first byte. The stream reads
    // straight from text, which must stay alive and unchanged until the fclose below.
    pass.in = fmemopen(text.data(), text.size(), "r");
    pass.out = sink;
    pass.messages = &messages;
    pass.target.win = true;
    if (platshift_copy(&pass) != 0) state.SkipWithError("the pass failed");
    std::fclose(pass.in);
  }
  // Counts input bytes, as the plain copy does, so the two rates share one basis.
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
  std::fclose(sink);
  std::fclose(quiet);
}
BENCHMARK(BM_PlatshiftLineLoop)->Unit(benchmark::kMillisecond);

// The plain copy: each line read, its trailing blanks dropped, written.
void BM_PlainGetlineTrimCopy(benchmark::State& state) {
  std::string text = million_lines();
  std::FILE* sink = std::fopen("/dev/null", "w");
  // A null pointer with zero capacity lets getline allocate the buffer. It is enlarged as needed,
  // reused across lines and passes, and freed once after the loop.
  char* line = nullptr;
  std::size_t capacity = 0;
  for (auto _ : state) {
    std::FILE* in = fmemopen(text.data(), text.size(), "r");
    ssize_t n = 0;
    while ((n = getline(&line, &capacity, in)) >= 0) {
      std::size_t len = static_cast<std::size_t>(n);
      // The newline goes first because it hides the blanks before it: "x = 2  \n" loses the
      // newline, then two blanks, leaving "x = 2". The length tests keep an empty or all-blank
      // line from indexing before the buffer.
      if (len > 0 && line[len - 1] == '\n') --len;
      while (len > 0 && line[len - 1] == ' ') --len;
      std::fwrite(line, 1, len, sink);
      std::fputc('\n', sink);
    }
    std::fclose(in);
  }
  std::free(line);
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
  std::fclose(sink);
}
BENCHMARK(BM_PlainGetlineTrimCopy)->Unit(benchmark::kMillisecond);

void BM_PlatshiftWholeRun(benchmark::State& state) {
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(dir.file("src.f"), source_text(500000));
  double cpu = 0.0;
  for (auto _ : state) {
    const RunCost cost = run_child(PLATSHIFT_PROGRAM, dir.path(), {"win", "src.f", "out.f"});
    cpu += cost.cpu_seconds;
    if (cost.exit_status != 0) state.SkipWithError("the run failed");
  }
  // Mean CPU seconds per child run, reported beside the elapsed time that UseRealTime selects.
  state.counters["run_cpu_s"] = cpu / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PlatshiftWholeRun)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
