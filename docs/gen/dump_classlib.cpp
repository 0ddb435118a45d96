// The doc dump of a class-library tool: its usage hook as NameList::SetUp
// prints it for a run without arguments, and the class library's function
// and message ids. Its parameters come from its descriptor arrays, which
// the generator reads beside the usage text.
#include <cstdio>

#include "docs/gen/doc_facts.h"
#include "pixcore/error_codes.h"
#include "pixcore/namelist.h"

namespace {

void print_usage() {
  std::printf("Usage: %s\n", DOC_PROGRAM);
  USAGE();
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
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
