#include "tests/support/status_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace skyweave::testing {

void expect_status_logged(const ProgramResult& r, long code) {
  char line[64];
  std::snprintf(line, sizeof line, "Status Message: 0x%04lx", code & 0xFFFF);
  EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  std::snprintf(line, sizeof line, "from Function 0x%04lx", code >> 16);
  EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
  const int low = static_cast<int>(code & 0xFF);
  EXPECT_EQ(r.exit_status, low == 0 ? 255 : low);
}

}  // namespace skyweave::testing
