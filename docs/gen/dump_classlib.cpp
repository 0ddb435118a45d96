// The doc dump of a class-library tool: its usage hook as NameList::SetUp
// prints it for a run without arguments, the class library's function and
// message ids and the parameters of the tool's command-line table
// (ToolUsage).
#include <cstdio>
#include <string>

#include "docs/gen/doc_facts.h"
#include "pixcore/error_codes.h"
#include "pixcore/namelist.h"

#include "pixcore/tool_usage.h"
#include DOC_TOOL_HEADER

namespace {

void print_usage() {
  std::printf("Usage: %s\n", DOC_PROGRAM);
  USAGE();
}

// The table's entries that name an option, as parameter rows; an option
// the usage text does not show keeps an empty usage line.
void add_table_params(DocFacts* f) {
  for (const pixcore::UsageEntry& e : DOC_TOOL_NAMESPACE::usage_table().entries()) {
    if (e.option == nullptr || e.option[0] == '\0') continue;
    DocParam d;
    d.key = e.key;
    d.option = std::string("-") + e.option + (e.form == pixcore::UsageForm::kNumbered ? "#" : "");
    d.keyword = e.keyword;
    d.default_value = e.default_value;
    d.usage = e.text();
    f->params.push_back(d);
  }
}

DocFacts facts() {
  DocFacts f;
  f.kind = "classlib";
  f.exit_status =
      "The status word is (function id << 16) | message id, 0 for success; a failed "
      "FITS-library call is (function id << 16) | 0x1000 | its status. The log names both ids "
      "from the error-code file errorcodes.h of the ancillary folder (-a), and the process "
      "exits with the status word itself, of which the shell sees the low 8 bits: a run "
      "without arguments prints the usage and ends with 0x1C004B (exit status 75).";
  DocCodeTable functions{"Function ids", {}};
  for (const pixcore::ErrorCodeEntry& e : pixcore::kFunctionEntries) {
    functions.rows.push_back({doc_hex(e.value >> 16, 2), e.name});
  }
  DocCodeTable messages{"Message ids", {}};
  for (const pixcore::ErrorCodeEntry& e : pixcore::kMessageEntries) {
    messages.rows.push_back({doc_hex(e.value, 2), e.name});
  }
  f.codes = {functions, messages};
  add_table_params(&f);
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
