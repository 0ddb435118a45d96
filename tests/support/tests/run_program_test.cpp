// A program run as a subprocess: its output and exit status captured.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

TEST(TestSupport, RunProgramCapturesOutputAndStatus) {
  ProgramResult r = run_program("/bin/sh", {"-c", "echo hello; exit 3"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.output, "hello\n");
}
