// Runs under a shell's `ulimit -f`: SIGXFSZ at its default would kill a
// program at its first write past the limit and leave its temporaries. Every
// program ignores it in its set-up, so the write fails, the run reports it
// and removes what it had not finished.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

namespace {

using bad_input::TempDir;

struct Row {
  const char* program;
  std::vector<std::string> args;
};

TEST(BadInputFiles, AFileSizeLimitFailsTheWriteInsteadOfKillingTheRun) {
  const std::vector<Row> rows = {
      {"tesswarp", {"-id", "frame.fits", "-fi", "grf.tbl"}},
      {"tesscast", {"-i", "frames.lst", "-fi", "grf.tbl"}},
      {"tesswarpflag", {"-i", "frame.fits", "-fi", "grf.tbl"}},
      {"noisegauge",
       {"-a", bad_input::ancillary_dir(), "-i", "frame.fits", "-o", "snr.fits", "-den", "1"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.program);
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    const auto before = skyweave::testing::folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    limits.file_size = 2880;  // one header block: the first data block fails
    limits.default_sigxfsz = true;
    const auto r =
        skyweave::testing::run_program_limited(row.program, row.args, dir.path(), limits);
    EXPECT_EQ(r.term_signal, 0) << r.output;
    EXPECT_NE(r.exit_status, 0) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

// A full disk: the failure line names the output by its own name, never
// the hidden temporary, with the system's reason.
TEST(BadInputFiles, AFullDiskNamesTheOutputAndTheReason) {
  struct NamedRow {
    Row row;
    const char* target;
    int exit_status;  // the program's code for a failed write, as without a limit
  };
  const std::vector<NamedRow> rows = {
      {{"noisegauge",
        {"-a", bad_input::ancillary_dir(), "-i", "frame.fits", "-o", "snr.fits", "-den", "1"}},
       "snr.fits",
       106},
      {{"starblank",
        {"-i", "frames.lst", "-tr", "NoTransform", "-opr", "out_", "-psr", "1", "-bit", "2", "-x",
         "3", "-y", "3", "-a", bad_input::ancillary_dir()}},
       "out_frame.fits",
       106},
      {{"stampcut",
        {"-i", "frames.lst", "-tr", "NoTransform", "-x", "8", "-y", "8", "-psx", "5", "-psy", "5",
         "-oc", "c", "-a", bad_input::ancillary_dir()}},
       "ccube_1.fits",
       106},
      {{"tessveto", {"-id", "frames.lst", "-im", "masks.lst", "-bm", "0", "-br", "1"}},
       "frame_rmask.fits",
       64},
  };
  for (const NamedRow& named : rows) {
    SCOPED_TRACE(named.row.program);
    TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    skyweave::synth::write_mask(dir.file("mask.fits"), bad_input::small_frame(), {});
    skyweave::synth::write_list_file(dir.file("masks.lst"), {dir.file("mask.fits")});
    const auto before = skyweave::testing::folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    limits.file_size = 2880;
    const auto r = skyweave::testing::run_program_limited(named.row.program, named.row.args,
                                                          dir.path(), limits);
    EXPECT_EQ(r.exit_status, named.exit_status) << r.output;
    EXPECT_NE(r.output.find(std::string(named.target) + ": "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("File too large"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find(".tmp"), std::string::npos) << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
}

}  // namespace
