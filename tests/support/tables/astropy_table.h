// Tables the programs write, read back by astropy's reader of the format
// (which guesses the format, as a user's script would), against what the
// suite's own reader finds in them.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace skyweave::testing {

// Whether astropy can be imported by the system packages' Python.
bool astropy_available();

// Success when astropy reads the table at `path` with the columns, types,
// rows and values that the suite's reader finds (numbers compared as
// numbers, texts as texts); otherwise what differs, or astropy's refusal.
::testing::AssertionResult astropy_reads_as_we_do(const std::string& path);

}  // namespace skyweave::testing
