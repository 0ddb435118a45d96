// aimtune's header update of 198 frames ended by SIGTERM at points spread
// over the run: the frames are all as before or all refined, never some of
// each, and no hidden copy is left.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"

namespace {

// The folder's files less the scratch QA file that every run opens and a
// run without -qa removes at its end.
skyweave::testing::FolderFiles folder_files(const std::string& dir) {
  auto files = skyweave::testing::folder_files(dir);
  files.erase("QAlogfile.txt");
  return files;
}

TEST(AimtuneInterrupt, HeaderUpdateOfManyFramesIsAllOrNothing) {
  constexpr int kFrames = 198;
  const aimtune_test::RunDir dir(aimtune_test::kCodeFile, kFrames);
  // After the first copy, half-way, and after the last copy (the signal then
  // lands about when the copies are renamed).
  for (int after : {1, kFrames / 2, kFrames}) {
    SCOPED_TRACE("SIGTERM after copy " + std::to_string(after));
    const auto before = folder_files(dir.path());
    skyweave::testing::ProgramLimits limits;
    limits.signal_after = "Updated image ";
    limits.signal_at_count = after;
    const auto r = skyweave::testing::run_program_limited(
        "aimtune", {"-f1", "images.lst", "-f2", "tables.lst", "-a", "codes", "-v"}, dir.path(),
        limits);
    ASSERT_TRUE(r.signal_sent) << r.output.substr(0, 2000);
    EXPECT_TRUE(r.term_signal == SIGTERM || r.exit_status == 0)
        << r.exit_status << " " << r.term_signal;
    const bool updated = skyweave::testing::expect_all_old_or_all_new(
        before, folder_files(dir.path()), dir.frame_names());
    // A run that finished leaves refined frames, which the next row
    // updates again from.
    if (after < kFrames) {
      EXPECT_FALSE(updated) << "renamed before every copy was complete";
    }
  }
}

}  // namespace
