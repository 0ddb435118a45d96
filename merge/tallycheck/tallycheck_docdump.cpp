// The doc dump of tallycheck: its usage text, options and exit statuses.
#include <cstdio>
#include <string>

#include "docs/gen/doc_facts.h"
#include "merge/tallycheck/tallycheck.h"

namespace {

// Supplies doc_dump_main with a function that prints the usage text and with the facts about
// options and exit statuses. The usage comes from tallycheck_usage and the status numbers from the
// shared constants, so both follow the program, while the option rows are typed here and have to
// be kept in step with tallycheck_parse by hand.
void print_usage() {
  skyweave::lines::LineWriter out(stdout);
  tallycheck_usage(&out);
}

DocFacts facts() {
  DocFacts f;
  f.kind = "flags";
  f.exit_status =
      "tallycheck prints its messages on standard output and exits with one of the statuses "
      "below; after 64 no output file of the run is left.";
  // Each row is option, default and description; "10" and "0" repeat the initial snr_min and
  // clean_kind of TallycheckSettings.
  const char* const rows[][3] = {
      {"-b", "", "the band-merged table (required)"},
      {"-q", "", "the QA file, and the base of the other output names (required)"},
      {"-s", "10", "comma-separated SNR minima of the band ordinals"},
      {"-c", "0", "clean list: 0 none, 1 merged-source IDs, 2 detection IDs"},
      {"-k", "", "combination table for this combination (decimal)"},
      {"-K", "", "combination table for this combination (base-2 digits)"},
      {"-u", "", "use all rows, with the flux columns"}};
  for (const auto& [option, value, usage] : rows) {
    DocParam p;
    p.option = option;
    p.default_value = value;
    p.usage = usage;
    // The std::string makes this compare characters, not pointers.
    p.required = std::string(option) == "-b" || std::string(option) == "-q";
    f.params.push_back(p);
  }
  f.codes.push_back({"Exit statuses",
                     {{"0", "the summary is written"},
                      {std::to_string(kTallycheckUsageStatus), "usage text (a command-line error)"},
                      {std::to_string(kTallycheckFileStatus), "an error in the table or a write"}}});
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, print_usage, facts()); }
