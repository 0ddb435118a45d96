// What a built program links: its link command's text and the shared
// libraries its dynamic section needs, for the tests that show a program
// needs nothing beyond the C and C++ runtimes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace skyweave::testing {

// The NEEDED entries of the program at `path` (readelf -d).
std::vector<std::string> needed_libraries(const std::string& path);

// Success when the link command file `link_txt` names no FITS, WCS or
// sparse-solver library and the program at `path` needs only the C, C++
// and math runtimes, the compiler's support library, the loader and (in
// the sanitizer build) the sanitizer runtimes.
::testing::AssertionResult links_standard_library_only(const std::string& link_txt,
                                                       const std::string& path);

}  // namespace skyweave::testing
