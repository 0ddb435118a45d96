// What one run of a built program cost, read from the process it ran in:
// for the whole-run benchmarks.
#pragma once

#include <string>
#include <vector>

struct RunCost {
  long long read_bytes = 0;     // rchar: bytes passed by read calls
  long long written_bytes = 0;  // wchar: bytes passed by write calls
  long peak_rss_kb = 0;
  double cpu_seconds = 0.0;  // user and system time of the run
  int exit_status = -1;
};

// run_child: runs `program` with `args` in `cwd`, its output discarded.
RunCost run_child(const std::string& program, const std::string& cwd,
                  const std::vector<std::string>& args);
