/*
 * Formats text through a fixed buffer that cuts longer results, and splits text with getline, so a
 * final line end adds no empty line.
 */
#include "merge/common/tests/table_text.h"

#include <cstdarg>
#include <cstdio>
#include <sstream>

namespace merge_test {

std::string format(const char* f, ...) {
  char text[512];
  va_list args;
  va_start(args, f);
  std::vsnprintf(text, sizeof text, f, args);
  va_end(args);
  return text;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(line);
  return out;
}

}  // namespace merge_test
