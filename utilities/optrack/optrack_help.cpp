// The help text, the begin line with the given parameters, and the end of
// the run.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "utilities/optrack/optrack.h"
#include "utilities/optrack/optrack_state.h"

namespace {

void print_rule() { std::printf("%s\n", std::string(58, '~').c_str()); }

bool is_file_type(const std::string& type) { return type == "infile" || type == "outfile"; }

// Parameters without a default are required and print bare; the others print in brackets, as in "
// [-v VERBOSE]".
void print_synopsis(const OptrackState& s) {
  std::printf("\n%s", s.program.c_str());
  for (const OptrackParam& p : s.params) {
    const char* form = p.default_value.empty() ? " %s %s" : " [%s %s]";
    std::printf(form, p.flag.c_str(), p.name.c_str());
  }
  std::printf("\n");
}

void print_entry(const OptrackParam& p) {
  std::printf("\n %s (%s)", p.flag.c_str(), p.name.c_str());
  std::printf(" %s", p.type.c_str());
  // The type is already printed once, so an int array reads "int,int,... ".
  if (p.array_size > 0) std::printf(",%s,... ", p.type.c_str());
  if (!p.unit.empty()) std::printf(" %s", p.unit.c_str());
  // A lone "-" fills the qualifier's place in a declaration so that a default can follow it; it is
  // not shown.
  if (!p.qualifier.empty() && p.qualifier != "-") {
    std::printf(is_file_type(p.type) ? " ('%s' file)" : " (%s)", p.qualifier.c_str());
  }
  if (!p.default_value.empty()) {
    // A declared default text is shown in place of the raw default value.
    const std::string& shown = p.default_text.empty() ? p.default_value : p.default_text;
    std::printf(" default: %s", shown.c_str());
  }
  std::printf("\n");
  std::printf("            %s\n", p.description.c_str());
  if (p.array_size > 0) {
    std::printf("            (up to %d comma separated values  -- no spaces)\n", p.array_size);
  }
}

}  // namespace

// Program and version come from param_begin, which stores them before any of its error paths print
// this text.
void print_help() {
  const OptrackState& s = optrack_state();
  std::printf("Help for %s v%s\n", s.program.c_str(), s.version.c_str());
  print_rule();
  print_synopsis(s);
  for (const OptrackParam& p : s.params) print_entry(p);
  print_rule();
}

// Parameters left at their defaults are not listed, and the given ones print as typed, not as
// converted.
void param_print() {
  const OptrackState& s = optrack_state();
  if (s.verbosity < 0) return;
  timeStampBegin(s.program.c_str(), s.version.c_str());
  for (const OptrackParam& p : s.params) {
    if (p.given) std::printf(" %s (%s) %s\n", p.flag.c_str(), p.name.c_str(), p.value.c_str());
  }
}

// A negative verbosity silences only the end line; the process exits either way, without running
// the destructors of the callers' local objects.
void param_exit(int status) {
  const OptrackState& s = optrack_state();
  if (s.verbosity >= 0) timeStampEnd(status, s.program.c_str());
  std::exit(status);
}
