// Runs of the built platshift over sources written into a temporary folder.
#pragma once

#include <string>
#include <vector>

#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace platshift_test {

struct ShiftRun {
  int status = -1;
  std::string messages;  // standard output
  bool has_output = false;
  std::string output;  // the output file's bytes
};

// Writes `source` as dir/src.f and runs "platshift <platform> src.f out.f"
// in dir.
ShiftRun run_platshift(const skyweave::synth::TempDir& dir, const std::string& platform,
                       const std::string& source);

// The banner record every run with three arguments begins with.
inline const std::string kBanner = " platshift vsn 1.0  A60601\n";

// The records (lines without their ends) of a text.
std::vector<std::string> records(const std::string& text);

}  // namespace platshift_test
