// Malformed FITS files for tests of hostile input: a written file's
// primary header with one card overwritten in place, for values that no
// FITS writer would write (an axis of 2^32 pixels over a small data unit).
#pragma once

#include <string>

namespace skyweave::testing {

// Overwrites the first card of the primary header that starts with
// `keyword` (padded to eight characters) with `card` (padded or cut to 80
// characters). Throws std::runtime_error when the file cannot be read or
// written or no card before END starts with the keyword.
void patch_header_card(const std::string& path, const std::string& keyword,
                       const std::string& card);

}  // namespace skyweave::testing
