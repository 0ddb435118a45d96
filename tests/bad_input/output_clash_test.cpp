// Two outputs of one run given one name: the run is refused with a line
// naming the file, the inputs stay as they were and no temporary is left.
// Under the shared name there is at most the output the run finished before
// it came to the second one (`first_kept`), never the second.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

namespace {

using bad_input::TempDir;

struct Row {
  const char* program;
  std::vector<std::string> args;
  const char* clash;  // the name both outputs are given
  bool first_kept;    // the first output is complete before the second begins
};

TEST(BadInputOutputs, TwoOutputsOfOneNameAreRefused) {
  const std::string ancillary = bad_input::ancillary_dir();
  const std::vector<Row> rows = {
      {"noisegauge",
       {"-a", ancillary, "-i", "frame.fits", "-o", "same.fits", "-on", "same.fits", "-den", "1"},
       "same.fits",
       false},
      {"tesswarpflag",
       {"-i", "frame.fits", "-fi", "grf.tbl", "-fo", "same.tbl", "-g", "same.tbl"},
       "same.tbl",
       true},
      {"tesswarpflag",
       {"-i", "frame.fits", "-fi", "grf.tbl", "-fo", "./same.tbl", "-g", "same.tbl"},
       "same.tbl",
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.program) + " " + row.args[row.args.size() - 1]);
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    const auto before = skyweave::testing::folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    const auto r =
        skyweave::testing::run_program_limited(row.program, row.args, dir.path(), limits);
    EXPECT_EQ(r.term_signal, 0) << r.output;
    EXPECT_NE(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find(std::string(row.clash) + ": names another output of this run"),
              std::string::npos)
        << r.output;
    const auto after = skyweave::testing::folder_files(dir.path());
    if (!row.first_kept) {
      EXPECT_EQ(after.count(row.clash), 0u) << "an output under the shared name";
    }
    for (const std::string& name : skyweave::testing::new_names(before, after)) {
      EXPECT_NE(name[0], '.') << "a temporary is left: " << name;
    }
    for (const auto& [name, bytes] : before) {
      EXPECT_EQ(after.count(name) ? after.at(name) : std::string(), bytes) << name << " changed";
    }
  }
}

}  // namespace
