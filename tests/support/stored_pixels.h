// A float image's pixels exactly as stored, and the check that outside
// readers (fitsverify, astropy) take the file as the suite wrote it.
#pragma once

#include <string>
#include <vector>

namespace skyweave::testing {

// The primary image's first plane as floats, bit for bit as stored (NaN
// payloads and signs kept; integer images converted); fails the test when
// the file cannot be read.
std::vector<float> read_stored_floats(const std::string& path);

// fitsverify -q passes on the file, and astropy reads the same pixels as
// read_stored_floats (skipped when astropy is missing).
void expect_outside_readers_agree(const std::string& path);

}  // namespace skyweave::testing
