// The doc dump of noisegauge: its usage text (printed by its namelist step
// for a run without arguments), its parameter rows with the defaults of a
// fresh run, and the tables of its message-code file. The generator adds
// the options without a row (the gains and the switches) from the usage
// lines.
#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_param_rows.h"
#include "docs/gen/doc_code_file.h"
#include "docs/gen/doc_module.h"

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

DocFacts facts() {
  DocFacts f = code_file_facts("noisegauge", "noisegauge", skyweave::runlog::kProgramCodeFile);
  NoisegaugeRun run;
  noisegauge_init(run);
  const ModuleRecords records = noisegauge_records(run);
  for (const ModuleParam& row : noisegauge_param_rows()) {
    f.params.push_back(module_doc_param(row, records));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
