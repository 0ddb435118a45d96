// platshift needs nothing beyond the standard library: its link command
// names no FITS, WCS or sparse-solver library, and the built program needs
// only the C and C++ runtimes (and the sanitizers' in that build).
#include <gtest/gtest.h>

#include "tests/support/linked_libraries.h"
#include "tests/support/run_program.h"

namespace {

TEST(PlatshiftLink, StandardLibraryOnly) {
  EXPECT_TRUE(skyweave::testing::links_standard_library_only(
      PLATSHIFT_LINK_COMMAND, skyweave::testing::program_path("platshift")));
}

}  // namespace
