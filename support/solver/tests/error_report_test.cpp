#include "support/solver/error_report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kDollars(72, '$');

std::string report(const std::string& subprogram, const std::string& number,
                   const std::string& text) {
  return " \n " + kDollars + "\n SUBPROGRAM " + subprogram + " REPORTS ERROR NO. " + number +
         "\n" + text + " \n";
}

const std::string kClosing = " " + kDollars + "\n \n";

// Every test starts and ends with the default offset 0 and a quiet last
// level, since the reporter's state lasts for the whole process.
class ErrorReport : public testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override { reset(); }
  static void reset() {
    ermset(0);
    ermsg(" ", 0, -10, " ", ' ');  // not printed; sets the last level to -10
  }
  static std::string capture_report(const char* sub, int num, int level, const char* text,
                                    char flag) {
    testing::internal::CaptureStdout();
    ermsg(sub, num, level, text, flag);
    return testing::internal::GetCapturedStdout();
  }
};

}  // namespace

TEST_F(ErrorReport, PrintsFramedReportAndReturns) {
  EXPECT_EQ(capture_report("DGESLD", 1, 0, "A diagonal element is zero", '.'),
            report("DGESLD", "   1", "A diagonal element is zero") + kClosing);
  // Without the '.' flag the closing frame is not printed.
  EXPECT_EQ(capture_report("XYZ", 12345, 1, "text", ' '), report("XYZ", "12345", "text"));
  // Level -1 is still printed, -2 is not.
  EXPECT_EQ(capture_report("A", 2, -1, "t", ' '), report("A", "   2", "t"));
  EXPECT_EQ(capture_report("A", 2, -2, "t", '.'), "");
}

TEST_F(ErrorReport, OffsetShiftsEveryLaterReport) {
  ermset(-5);
  EXPECT_EQ(capture_report("DGEI", 1, 0, "quiet", '.'), "");
  EXPECT_EQ(capture_report("DGEI", 1, 4, "shown", ' '), report("DGEI", "   1", "shown"));
  ermset(0);
  EXPECT_EQ(capture_report("DGEI", 1, 0, "shown again", ' '),
            report("DGEI", "   1", "shown again"));
}

TEST_F(ErrorReport, ClosingFrameReturnsBelowFatalLevel) {
  capture_report(" ", 0, 1, " ", ' ');  // last level 1: printed, not fatal
  testing::internal::CaptureStdout();
  erfin();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), kClosing);
}

TEST_F(ErrorReport, FatalLevelEndsTheProcessWithFailureStatus) {
  EXPECT_EXIT(
      {
        ermset(2);
        ermsg("DGESLD", 1, 0, "A diagonal element is zero", '.');
      },
      testing::ExitedWithCode(kErfinFatalExitStatus), "");
  EXPECT_EXIT(
      {
        ermsg("DGEFS", 3, 2, "fatal", '.');
      },
      testing::ExitedWithCode(kErfinFatalExitStatus), "");
  EXPECT_NE(kErfinFatalExitStatus, 0);
}
