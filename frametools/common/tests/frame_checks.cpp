#include "frametools/common/tests/frame_checks.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace frametools::testing {

void expect_fatal_run(const skyweave::testing::ProgramResult& run, const std::string& message,
                      long code) {
  char line[64];
  EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
  std::snprintf(line, sizeof line, "Status Message: 0x%04lx", code & 0xFFFF);
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  std::snprintf(line, sizeof line, "from Function 0x%04lx", code >> 16);
  EXPECT_NE(run.output.find(line), std::string::npos) << run.output;
  EXPECT_EQ(run.exit_status, static_cast<int>(code & 0xFF)) << run.output;
}

std::vector<std::string> keys_from(const std::vector<std::string>& cards,
                                   const std::string& first) {
  std::vector<std::string> keys;
  bool on = false;
  for (const std::string& c : cards) {
    std::string k = c.substr(0, 8);
    k.erase(k.find_last_not_of(' ') + 1);
    on = on || k == first;
    if (on) keys.push_back(k);
  }
  return keys;
}

}  // namespace frametools::testing
