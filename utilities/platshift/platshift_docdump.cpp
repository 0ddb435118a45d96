// The doc dump of platshift: its usage text and its three exit statuses.
#include <cstdio>
#include <string>

#include "docs/gen/doc_facts.h"
#include "utilities/platshift/platshift.h"

namespace {

// Supplies doc_dump_main with what it needs to document platshift: a function that prints the real
// usage text to standard output, and a record of the positional arguments and exit statuses. The
// record is built before the call, while the usage function is handed over uncalled.
void print_usage() {
  skyweave::lines::LineWriter messages(stdout);
  platshift_usage(&messages);
}

DocFacts facts() {
  DocFacts f;
  f.kind = "positional";
  f.exit_status =
      "platshift prints its messages and summary on standard output and exits with one of the "
      "statuses below; after 64 no output file is left.";
  const char* const arguments[][2] = {
      {"<platform>", "win, mac or winmac (first 6 characters, lower case)"},
      {"inputfile", "the Fortran source read"},
      {"outputfile", "the variant written; must not be the input"}};
  for (const auto& [name, usage] : arguments) {
    DocParam p;
    p.option = name;
    p.type = "positional";
    p.required = true;
    p.usage = usage;
    f.params.push_back(p);
  }
  // The two failure statuses come from the constants in the program's header, so a changed number
  // reaches the documentation without an edit here.
  f.codes.push_back({"Exit statuses",
                     {{"0", "success"},
                      {std::to_string(kPlatshiftUsageStatus), "usage text (not three arguments)"},
                      {std::to_string(kPlatshiftErrorStatus), "error"}}});
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
