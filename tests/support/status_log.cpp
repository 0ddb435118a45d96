/*
 * Checks a status word by its two 16-bit halves in the log and by its low byte in the exit status.
 */
#include "tests/support/status_log.h"

#include <cstdio>

namespace skyweave::testing {

::testing::AssertionResult log_names_status(const std::string& log, unsigned code) {
  char message[48], function[48];
  // For code 0x00120034 the numbers sought are 0x0034 for the message and 0x0012 for the function.
  std::snprintf(message, sizeof message, "Status Message: 0x%04x\n", code & 0xFFFFu);
  std::snprintf(function, sizeof function, "from Function 0x%04x", code >> 16);
  if (log.find(message) != std::string::npos && log.find(function) != std::string::npos) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the log does not name " << message << function << ":\n"
                                       << log;
}

void expect_status_logged(const ProgramResult& r, long code) {
  EXPECT_TRUE(log_names_status(r.output, static_cast<unsigned>(code)));
  const int low = static_cast<int>(code & 0xFF);
  // An exit status of 0 would read as success, so a low byte of 0 is expected as 255.
  EXPECT_EQ(r.exit_status, low == 0 ? 255 : low);
}

}  // namespace skyweave::testing
