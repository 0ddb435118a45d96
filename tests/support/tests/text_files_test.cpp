/*
 * Checks the exact bytes of list files written with and without a last newline, and that a shell's
 * output and exit status reach the caller.
 */
#include <gtest/gtest.h>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_files.h"

using namespace skyweave::testing;

TEST(TestSupport, ListFileFinalNewlineIsOptional) {
  TempDir dir;
  write_list_file(dir.file("a.lst"), {"x.fits", "y.fits"}, true);
  write_list_file(dir.file("b.lst"), {"x.fits", "y.fits"}, false);
  EXPECT_EQ(read_text_file(dir.file("a.lst")), "x.fits\ny.fits\n");
  EXPECT_EQ(read_text_file(dir.file("b.lst")), "x.fits\ny.fits");
}

TEST(TestSupport, RunProgramCapturesOutputAndStatus) {
  // Status 3 is neither success nor the -1 that ProgramResult starts with.
  ProgramResult r = run_program("/bin/sh", {"-c", "echo hello; exit 3"});
  EXPECT_EQ(r.exit_status, 3);
  EXPECT_EQ(r.output, "hello\n");
}
