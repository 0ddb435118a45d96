// Text helpers of the report tools' tests: printf-style cells of the
// tables colorlink writes, and the lines of a text.
#pragma once

#include <string>
#include <vector>

namespace merge_test {

// The text printf would write for `format` and its arguments (up to 511
// characters).
std::string format(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

}  // namespace merge_test
