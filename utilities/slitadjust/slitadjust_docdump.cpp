// The doc dump of slitadjust: its help text as the program prints it, its
// parameter rows from its optrack declarations and its exit statuses.
#include <string>

#include "docs/gen/doc_facts.h"
#include "utilities/optrack/optrack.h"
#include "utilities/optrack/optrack_state.h"
#include "utilities/slitadjust/slitadjust.h"

namespace {

SlitParams g_params;

void print_usage() {
  char program[] = "slitadjust";
  char* argv[] = {program, nullptr};
  param_begin(1, argv, "slitadjust", "1.0");  // no arguments: the help text
}

DocFacts facts() {
  DocFacts f;
  f.kind = "optrack";
  f.exit_status =
      "slitadjust prints its messages on standard output and exits with one of the statuses "
      "below; every exit but 64 follows the end line \"<time> END   slitadjust status=<n>\".";
  for (const OptrackParam& p : optrack_state().params) {
    DocParam d;
    d.option = p.flag;
    d.keyword = p.name;
    d.type = p.type;
    d.default_value = p.default_value;
    d.required = p.default_value.empty();
    d.usage = p.description;
    f.params.push_back(d);
  }
  f.codes.push_back({"Exit statuses",
                     {{"0", "success"},
                      {"1", "a reported failure: parameters, tuning table, columns, rows, write"},
                      {std::to_string(kSlitOpenExitStatus),
                       "the input or output table cannot be opened"}}});
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  slitadjust_declare(&g_params);
  return doc_dump_main(argc, argv, print_usage, facts());
}
