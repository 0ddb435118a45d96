// Tables the programs write, read back by astropy's reader of the format
// (which guesses the format, as a user's script would), against what the
// suite's own reader finds in them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyweave::testing {

// Whether astropy can be imported by the system packages' Python.
bool astropy_available();

// Success when astropy reads each table of `paths` with the columns, types,
// rows and values that the suite's reader finds (numbers compared as
// numbers, texts as texts); otherwise, for every table that it reads
// otherwise or refuses, what differs or astropy's message.
::testing::AssertionResult astropy_reads_as_we_do(const std::vector<std::string>& paths);

}  // namespace skyweave::testing
