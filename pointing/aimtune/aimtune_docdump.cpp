// The doc dump of aimtune: its usage text, its parameter rows and the
// tables of its message-code file.
#include "docs/gen/doc_code_file.h"
#include "docs/gen/doc_module.h"
#include "pointing/aimtune/aimtune_param_rows.h"
#include "pointing/aimtune/aimtune_steps.h"

namespace skyweave::runlog {
extern const CodeFileTable kProgramCodeFile;
}

namespace {

DocFacts facts() {
  DocFacts f = code_file_facts("aimtune", "aimtune", skyweave::runlog::kProgramCodeFile);
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneStatus status;
  aimtune_init_constants(&params, &files, &status);
  const ModuleRecords records = aimtune_records(&params, &files);
  for (const ModuleParam& row : aimtune_param_rows()) {
    f.params.push_back(module_doc_param(row, records));
  }
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, aimtune_print_usage, facts()); }
