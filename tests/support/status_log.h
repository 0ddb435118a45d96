// The closing lines of a class-library tool's run log, for tests of the
// status a run ended with.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace skyweave::testing {

// Success when the log text names the status word's message id
// ("Status Message: 0x%04x") and function id ("from Function 0x%04x").
::testing::AssertionResult log_names_status(const std::string& log, unsigned code);

}  // namespace skyweave::testing
