// The harness programs' command lines: each prints its usage for -h and
// --help (status 0) and when started without arguments (status 64), and an
// output name that begins with "-", an option given where the name belongs,
// is refused before anything is written. None lands among the suite's
// programs.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::testing::harness_path;
using skyweave::testing::run_program;

// Whether the folder holds nothing, files and folders alike.
bool folder_is_empty(const std::string& path) {
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  bool empty = true;
  while (const dirent* e = readdir(d)) {
    empty = empty && (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0);
  }
  closedir(d);
  return empty;
}

const char* const kHarness[] = {"synthsky",   "fluxcheck",     "hitcheck",    "noisecheck",
                                "levelcheck", "hitresidual",   "bitcount",    "cutcheck",
                                "pointcheck", "detectionlist", "mediancheck", "starcheck",
                                "prfcheck"};

TEST(HarnessUsage, HelpAndMissingArgumentsPrintTheUsage) {
  const skyweave::synth::TempDir dir;
  for (const char* name : kHarness) {
    SCOPED_TRACE(name);
    // Built apart from the suite's programs, not beside them.
    EXPECT_NE(access(skyweave::testing::program_path(name).c_str(), F_OK), 0);
    const std::string usage = "usage: " + std::string(name) + " ";
    for (const char* help : {"-h", "--help"}) {
      const auto asked = run_program(harness_path(name), {help}, dir.path());
      EXPECT_EQ(asked.exit_status, 0) << asked.output;
      EXPECT_EQ(asked.output.rfind(usage, 0), 0u) << asked.output;
    }
    const auto bare = run_program(harness_path(name), {}, dir.path());
    EXPECT_EQ(bare.exit_status, 64) << bare.output;
    EXPECT_EQ(bare.output.rfind(usage, 0), 0u) << bare.output;
  }
  // Asked for among other arguments, the usage is all a run does.
  const auto late = run_program(harness_path("synthsky"), {"sky", "--help"}, dir.path());
  EXPECT_EQ(late.exit_status, 0) << late.output;
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

TEST(HarnessUsage, AnOutputNameThatIsAnOptionIsRefused) {
  const skyweave::synth::TempDir dir;
  const auto sky = run_program(harness_path("synthsky"), {"-o", "3"}, dir.path());
  EXPECT_EQ(sky.exit_status, 64) << sky.output;
  EXPECT_EQ(sky.output, "synthsky: the output folder must not begin with \"-\": -o\n");
  const auto list = run_program(harness_path("detectionlist"),
                                {"stars.tbl", "grf.tbl", "tiles.tbl", "-o"}, dir.path());
  EXPECT_EQ(list.exit_status, 64) << list.output;
  EXPECT_EQ(list.output, "detectionlist: the output table must not begin with \"-\": -o\n");
  const auto points =
      run_program(harness_path("prfcheck"), {"points", "stars.tbl", "-o"}, dir.path());
  EXPECT_EQ(points.exit_status, 64) << points.output;
  EXPECT_EQ(points.output, "prfcheck: the point table must not begin with \"-\": -o\n");
  EXPECT_TRUE(folder_is_empty(dir.path()));
}

}  // namespace
