// The doc dump of noisegauge: its usage text (printed by its namelist step
// for a run without arguments) and the tables of its message-code file. Its
// options are read by a parser of its own, without a row table; the
// generator takes its parameters from the usage lines.
#include "background/noisegauge/noisegauge.h"
#include "docs/gen/doc_code_file.h"

namespace skyweave::runlog {
extern const CodeFileTable kProgramCodeFile;
}

namespace {

void print_usage() {
  char name[] = "noisegauge";
  char* argv[] = {name, nullptr};
  NoisegaugeRun run;
  noisegauge_parse_namelist(1, argv, run);
}

}  // namespace

int main(int argc, char** argv) {
  return doc_dump_main(argc, argv, print_usage,
                       code_file_facts("usage-lines", "noisegauge", skyweave::runlog::kProgramCodeFile));
}
