// The status a class-library tool ends with, as its log and its exit
// status show it.
#pragma once

#include "tests/support/run_program.h"

namespace skyweave::testing {

// The log names the message id ("Status Message: 0x%04x") and the function
// id ("from Function 0x%04x") of `code` (a CFITSIO status without its flag
// bit 0x1000), and the process exits with the code's low byte, 255 when
// that is 0.
void expect_status_logged(const ProgramResult& r, long code);

}  // namespace skyweave::testing
