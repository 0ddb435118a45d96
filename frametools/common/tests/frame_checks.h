// Checks the frame tools' tests share: a run that ends with a fatal
// status, and the order of a header's keywords.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace frametools::testing {

// Adds a failure unless the run printed `message`, its log decoded `code`
// ("Status Message: 0x%04x" and "from Function 0x%04x") and it exited
// with the code's low byte.
void expect_fatal_run(const skyweave::testing::ProgramResult& run, const std::string& message,
                      long code);

// The keywords of `cards` in their order, from the first card of `first` on.
std::vector<std::string> keys_from(const std::vector<std::string>& cards, const std::string& first);

}  // namespace frametools::testing
