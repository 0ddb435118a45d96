// List files as the text-file fixtures write them.
#include <gtest/gtest.h>

#include "synth/temp_dir.h"
#include "synth/text_files.h"

using namespace skyweave::synth;

// Writes the same two names with and without the final newline and compares the raw bytes, which
// may differ only in the last one.
TEST(TestSupport, ListFileFinalNewlineIsOptional) {
  TempDir dir;
  write_list_file(dir.file("a.lst"), {"x.fits", "y.fits"}, true);
  write_list_file(dir.file("b.lst"), {"x.fits", "y.fits"}, false);
  EXPECT_EQ(read_text_file(dir.file("a.lst")), "x.fits\ny.fits\n");
  EXPECT_EQ(read_text_file(dir.file("b.lst")), "x.fits\ny.fits");
}
