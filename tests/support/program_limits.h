// Runs a built program of the suite under limits, for the tests of how the
// programs fail: a time limit (a run that hangs is killed and reported, so
// the test fails instead of waiting), a file-size limit standing in for a
// full disk, and a signal sent when the program has printed a given text
// (an interrupt at a known point of the run).
#pragma once

#include <csignal>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace skyweave::testing {

struct ProgramLimits {
  // The run is killed (SIGKILL) when it has not ended after this many
  // seconds; 0: no limit.
  int seconds = 30;
  // RLIMIT_FSIZE of the program in bytes (< 0: none). SIGXFSZ is ignored,
  // so a write beyond it fails with EFBIG as on a full disk.
  long long file_size = -1;
  // With a file-size limit: leave SIGXFSZ at its default, as a shell's
  // `ulimit -f` does, so the program itself must keep it from killing it.
  bool default_sigxfsz = false;
  // When not empty: `signal` is sent once the output has shown this text
  // `signal_at_count` times.
  std::string signal_after;
  int signal_at_count = 1;
  int signal = SIGTERM;
};

struct LimitedResult : ProgramResult {
  bool timed_out = false;  // killed by the time limit
  bool signal_sent = false;
};

// Runs program `name` (a bare name: the build's bin folder) with `args` in
// `cwd`, as run_program does, under `limits`.
LimitedResult run_program_limited(const std::string& name, const std::vector<std::string>& args,
                                  const std::string& cwd, const ProgramLimits& limits);

// The file-size limit of this process, lowered for one scope (SIGXFSZ
// ignored, so a write beyond it fails with EFBIG as on a full disk), for
// tests of writers called in-process.
class ScopedFileSizeLimit {
 public:
  explicit ScopedFileSizeLimit(long long bytes);
  ~ScopedFileSizeLimit();
  ScopedFileSizeLimit(const ScopedFileSizeLimit&) = delete;
  ScopedFileSizeLimit& operator=(const ScopedFileSizeLimit&) = delete;

 private:
  long long old_limit_;
  void (*old_handler_)(int);
};

}  // namespace skyweave::testing
