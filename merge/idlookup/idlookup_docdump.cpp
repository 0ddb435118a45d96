// The doc dump of idlookup: its usage text and its three exit statuses.
#include <cstdio>
#include <string>

#include "docs/gen/doc_facts.h"
#include "merge/idlookup/idlookup.h"

namespace {

// Puts a blank line before the same text that idlookup prints on a command-line error.
void print_usage() {
  skyweave::lines::LineWriter out(stdout);
  out.end_line();
  idlookup_usage(&out);
}

DocFacts facts() {
  DocFacts f;
  f.kind = "positional";
  f.exit_status =
      "idlookup prints its messages on standard output and exits with one of the statuses below; "
      "after 64 no GUI or table file of the run is left.";
  const char* const rows[][2] = {
      {"flistnam", "the list file of the colorlink run (positional, required)"},
      {"m|M|A|d", "the mode (positional, required)"},
      {"srcid", "the identifier searched (positional, required)"},
      {"-b", "band number: search by the band's own srcid"},
      {"-g", "GUI file"},
      {"-t", "table file (mode d only)"},
      {"-w", "half-width of the table file's window"}};
  // A leading dash decides whether a parameter is required: "-g" is optional, "srcid" is required.
  // A new row therefore needs its dash to be listed correctly.
  for (const auto& [option, usage] : rows) {
    DocParam p;
    p.option = option;
    p.usage = usage;
    p.required = option[0] != '-';
    // This text repeats the initial value of IdlookupSettings::width and must be changed together
    // with it.
    if (std::string(option) == "-w") p.default_value = "10";
    f.params.push_back(p);
  }
  // The two error statuses are built from the program's constants, so the document follows them if
  // they change.
  f.codes.push_back({"Exit statuses",
                     {{"0", "the lookup completed"},
                      {std::to_string(kIdlookupUsageStatus), "usage text (a command-line error)"},
                      {std::to_string(kIdlookupFileStatus), "an error in a file or its contents"}}});
  return f;
}

}  // namespace

// The facts are built before the call, while the usage printer is handed over as a function.
int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
