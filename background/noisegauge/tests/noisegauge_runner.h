// Running the built noisegauge in a test folder with the build's
// message-code file, and reading its outputs back.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace noisegauge_testing {

inline const char* ancillary_dir() { return NOISEGAUGE_ANCILLARY_DIR; }

// noisegauge `args` in `cwd`, after "-a" and the build's ancillary folder.
inline skyweave::testing::ProgramResult run_noisegauge(const std::string& cwd,
                                                        std::vector<std::string> args) {
  args.insert(args.begin(), {"-a", ancillary_dir()});
  return skyweave::testing::run_program("noisegauge", args, cwd);
}

}  // namespace noisegauge_testing
