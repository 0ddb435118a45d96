// The status a class-library tool ends with, as its log and its exit
// status show it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "tests/support/run_program.h"

namespace skyweave::testing {

// Success when the log text names the status word's message id
// ("Status Message: 0x%04x") and function id ("from Function 0x%04x").
::testing::AssertionResult log_names_status(const std::string& log, unsigned code);

// The run's output names the message and function id of `code` (a CFITSIO
// status without its flag bit 0x1000), and the process exits with the
// code's low byte, 255 when that is 0.
void expect_status_logged(const ProgramResult& r, long code);

}  // namespace skyweave::testing
