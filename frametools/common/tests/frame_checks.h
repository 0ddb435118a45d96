// Checks the frame tools' tests share: a run that ends with a fatal
// status, a header's program keywords in their order, a header copied
// whole, and fitsverify's verdict.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace frametools::testing {

// Runs a frame tool in `dir` with `args` and the build's ancillary folder
// (-a), killed after 30 seconds.
skyweave::testing::ProgramResult run_tool(const std::string& program, const std::string& dir,
                                          std::vector<std::string> args);

// Adds a failure unless the run printed `message`, its log decoded `code`
// ("Status Message: 0x%04x" and "from Function 0x%04x") and it exited
// with the code's low byte.
void expect_fatal_run(const skyweave::testing::ProgramResult& run, const std::string& message,
                      long code);

// The keywords of `cards` that begin with `prefix`, in their order, from
// the first card of `first` on.
std::vector<std::string> tool_keys(const std::vector<std::string>& cards, const std::string& first,
                                   const std::string& prefix);

// Adds a failure for each of `keys` whose value text in `out` differs from
// that in `in` (a header copied whole).
void expect_cards_copied(const std::vector<std::string>& out, const std::vector<std::string>& in,
                         const std::vector<std::string>& keys);

// Adds a failure unless `fitsverify -q` passes the file.
void expect_fitsverify(const std::string& path);

}  // namespace frametools::testing
