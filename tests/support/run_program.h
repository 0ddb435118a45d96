// Runs a built program of the suite as a subprocess and captures what it
// prints, so tests can check messages and exit status end to end.
#pragma once

#include <string>
#include <vector>

namespace skyweave::testing {

struct ProgramResult {
  int exit_status = -1;  // the process exit status (0..255); -1 if it did not exit
  int term_signal = 0;   // the signal that ended it, 0 if it exited
  std::string output;    // standard output and standard error, interleaved
};

// Full path of a built program: $SKYWEAVE_BIN_DIR/<name> (by default the
// bin folder of the build this library belongs to).
std::string program_path(const std::string& name);

// copy_program: copies built program `name` into <folder>/bin and gives
// the copy's path, for runs of a program that has no folder of the suite
// (an ancillary folder, say) beside it. Fails the test when it cannot copy.
std::string copy_program(const std::string& name, const std::string& folder);

// Full path of a harness program (synthsky, fluxcheck, ...):
// $SKYWEAVE_HARNESS_DIR/<name> (by default the harness folder of the build).
// run_program takes such a path in place of a suite program's name.
std::string harness_path(const std::string& name);

// Runs program `name` with `args` in working folder `cwd` (empty: the
// current one), standard input from /dev/null. A time limit of N > 0
// seconds kills a run still going after N seconds of wall time (term_signal
// SIGKILL), so a test of a hang fails instead of hanging.
ProgramResult run_program(const std::string& name, const std::vector<std::string>& args,
                          const std::string& cwd = "", unsigned time_limit_s = 0);

// Source tree root ($SKYWEAVE_SOURCE_DIR), for shipped data files.
std::string source_dir();

}  // namespace skyweave::testing
