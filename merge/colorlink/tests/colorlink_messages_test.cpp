// Counted warnings and the final summary, the timing lines of the steps,
// and the exit paths of the driver with stub steps: a fatal error deep in a
// step leaves no output and no temporary; a run that succeeds publishes its
// outputs together.
#include <gtest/gtest.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "merge/colorlink/colorlink_messages.h"
#include "merge/colorlink/colorlink_outputs.h"
#include "merge/colorlink/colorlink_run.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_test_text.h"
#include "support/output/output_file.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// The capital A and the full stop matter: the summary speaks of "anomalously small denominators",
// so a count of this text finds the single warnings and not the summary line.
const std::string kText = "Anomalously small denominator.\n";
const std::string kAdvisory =
    "\n* * * A D V I S O R Y:  Last time this specific WARNING is printed.\n";

// Counts matches that do not overlap, as the search goes on behind the piece just found. The piece
// must not be empty: find would return the same position again and the loop would not end.
std::size_t occurrences(const std::string& text, const std::string& piece) {
  std::size_t n = 0;
  for (std::size_t at = 0; (at = text.find(piece, at)) != std::string::npos; at += piece.size())
    ++n;
  return n;
}

// Runs the driver in-process with `steps` over `args` (the program name
// first) and returns what it printed; the settings and outputs are reset
// before and after.
std::string run_driver(std::vector<std::string> args, const ColorlinkSteps& steps, int* status) {
  // Settings and warning counters are globals, so an earlier run in this process could otherwise
  // change the limits and counts seen here.
  colorlink_reset_settings();
  std::vector<const char*> argv;
  // argv borrows the characters of args, which is this function's own copy and outlives the call
  // of the driver.
  for (const std::string& a : args) argv.push_back(a.c_str());
  ::testing::internal::CaptureStdout();
  *status = colorlink_main(static_cast<int>(argv.size()), argv.data(), steps);
  const std::string out = ::testing::internal::GetCapturedStdout();
  // Reached when colorlink_main returns. Where the process ends inside it, as in the death tests,
  // none of these lines run.
  colorlink_discard_outputs();
  skyweave::forget_input_files();
  colorlink_reset_settings();
  return out;
}

// Raises one counter five times, more than the Warning_Max of 2 or 0 that its tests set, and
// returns the flag the warnings were given. That result, in place of a plain 1, makes the driver
// end with 32.
int five_warnings(ColorlinkRun*) {
  for (int k = 0; k < 5; ++k)
    colorlink_counted_warning(&div_by_zero_count[0], &warning_flag_proc, kText);
  return warning_flag_proc;
}

// Writes the namelist into the folder, so "nl" counts among the files found there later. The body
// ends with a line break because a key on the closing line without a comma is lost. The inputs a
// and b are not created here.
std::vector<std::string> args_in(const TempDir& dir, const std::string& namelist_body) {
  write_text_file(dir.file("nl"), "&COLORLINKIN\n" + namelist_body + "\n&END\n");
  return {"colorlink", "-i",
          "a",         "b",
          "-o",        dir.file("t.tbl"),
          "-q",        dir.file("q.txt"),
          "-s",        dir.file("s.txt"),
          "-n",        dir.file("nl")};
}

TEST(ColorlinkWarnings, PrintedUpToWarningMaxThenCountedInTheSummary) {
  TempDir dir;
  ColorlinkSteps steps;
  steps.merge = five_warnings;
  int status = 0;
  const std::string out = run_driver(args_in(dir, " Warning_Max = 2,"), steps, &status);
  EXPECT_EQ(status, 32);
  EXPECT_EQ(occurrences(out, "\n* * * W A R N I N G:  " + kText), 2u) << out;
  EXPECT_EQ(occurrences(out, kAdvisory), 1u);
  EXPECT_LT(out.rfind(kText), out.find(kAdvisory)) << "the advisory follows the second text";
  // The total comes from the counter and not from the printed texts, so it is 5 although the
  // warning appeared twice.
  EXPECT_NE(out.find("\n* * * W A R N I N G:  5 anomalously small denominators found during"
                     "\n                      chi-square calculation processing.\n"),
            std::string::npos)
      << out;
}

TEST(ColorlinkWarnings, WarningMaxZeroPrintsNoTextButTheSummary) {
  TempDir dir;
  ColorlinkSteps steps;
  steps.merge = five_warnings;
  int status = 0;
  const std::string out = run_driver(args_in(dir, " Warning_Max = 0,"), steps, &status);
  EXPECT_EQ(status, 32);
  EXPECT_EQ(occurrences(out, kText), 0u) << out;
  // With no text printed there is no last one to announce, yet the counter still reaches 5.
  EXPECT_EQ(occurrences(out, kAdvisory), 0u);
  EXPECT_NE(out.find("5 anomalously small denominators"), std::string::npos) << out;
}

// The four counters get different values (3, 1, 2 and 4), so a label on the wrong counter would
// show. Comparing the whole output also proves that counters left at zero add no line.
TEST(ColorlinkWarnings, SummaryLabelsEveryCounter) {
  colorlink_reset_settings();
  div_by_zero_count[2] = 3;
  neg_sqrt_count[7] = 1;
  neg_sqrt_count[9] = 2;
  neg_chi_sqr_count = 4;
  ::testing::internal::CaptureStdout();
  EXPECT_TRUE(colorlink_print_warning_summary());
  const std::string out = ::testing::internal::GetCapturedStdout();
  colorlink_reset_settings();
  EXPECT_EQ(out,
            "\n* * * W A R N I N G:  3 anomalously small denominators found during"
            "\n                      statistical data processing.\n"
            "\n* * * W A R N I N G:  1 attempted square root(s) of neg. nos. found during"
            "\n                      pair-wise refinement, Y processing.\n"
            "\n* * * W A R N I N G:  2 attempted square root(s) of neg. nos. found during"
            "\n                      statistics output, Y processing.\n"
            "\n* * * W A R N I N G:  4 neg. chi-square values calculated during processing.\n");
}

int step_done(ColorlinkRun*) { return 1; }

TEST(ColorlinkSteps, BuiltStepsAreFramedByTimingLines) {
  TempDir dir;
  ColorlinkSteps steps;
  steps.read_inputs = steps.merge = steps.write_output = step_done;
  int status = 0;
  const std::string out = run_driver(args_in(dir, ""), steps, &status);
  EXPECT_EQ(status, 0) << out;
  // The six lines are joined and searched for as one piece, so they must stand in this order with
  // nothing between them; the stub steps print nothing themselves.
  std::string frames;
  for (const char* what : {"Point-source input", "Colorlinking", "Colorlinked output"})
    for (const char* when : {"started", "completed"})
      frames += std::string("\n###TIMING_INFO:  ") + what + " " + when + " on <date>\n";
  EXPECT_NE(colorlink_test::masked_dates(out).find(frames), std::string::npos) << out;
}

// The folder of the run the stub steps look into.
std::string g_run_dir;

// Leaves out names with a leading dot, such as "." and "..", unless they contain ".tmp", so hidden
// temporaries are still counted. A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (e->d_name[0] != '.' || std::string(e->d_name).find(".tmp") != std::string::npos)
        names.push_back(e->d_name);
    closedir(d);
  }
  return names;
}

// A merge that fails deep inside: it checks that every output is begun
// (the table, counts, statistics and seven dump temporaries beside the
// namelist) and ends the process as a chi-square abort does.
int abort_in_merge(ColorlinkRun*) {
  // Ten outputs and the namelist make 11. Any other number ends with 65, which the parent tells
  // apart from the expected 64.
  if (names_in(g_run_dir).size() != 11) colorlink_exit(65);
  // Nothing is returned after this call, so the step relies on colorlink_exit not coming back.
  colorlink_exit(64);
}

// The driver, in a child process, ends with 64 and leaves the folder as it
// was: no output, no temporary, older files untouched.
void expect_failed_run_keeps(const TempDir& dir, const std::vector<std::string>& args,
                             const ColorlinkSteps& steps) {
  // Taken in the parent before the child starts; the folder on disk is shared by both, so what the
  // child leaves behind shows in the second listing.
  const FolderFiles before = folder_files(dir.path());
  EXPECT_EXIT(
      {
        skyweave::install_output_cleanup();
        int status = 0;
        run_driver(args, steps, &status);
      },
      ::testing::ExitedWithCode(64), "");
  expect_folder_kept(before, folder_files(dir.path()));
}

TEST(ColorlinkExitDeathTest, AbortInsideTheMergeLeavesNoTemporary) {
  TempDir dir;
  // A step receives just the run, so the folder reaches abort_in_merge through this global, which
  // must be set before the child is started.
  g_run_dir = dir.path();
  std::vector<std::string> args =
      args_in(dir, " Dump = 1, Output_DUMP_Filename_Base = '" + dir.file("d") + "',");
  ColorlinkSteps steps;
  steps.merge = abort_in_merge;
  expect_failed_run_keeps(dir, args, steps);
}

// A writer that completes the table, then fails on the counts file.
int table_then_failure(ColorlinkRun* run) {
  // The table is finished before the failure is reported, so the test shows that a finished output
  // is still held back when a later one fails. Both ways out return 0.
  std::fputs("complete table\n", colorlink_output_stream(run->files.output));
  if (!colorlink_finish_output(run->files.output)) return 0;
  std::printf("\n* * * E R R O R:  EOF/Write error in file %s\n", run->files.counts.c_str());
  return 0;
}

TEST(ColorlinkExitDeathTest, FailedWriterPublishesNoneAndKeepsOlderFiles) {
  TempDir dir;
  std::vector<std::string> args = args_in(dir, "");
  // Must exist before the folder is listed for comparison, or its survival would not be checked.
  write_text_file(dir.file("t.tbl"), "older table\n");
  ColorlinkSteps steps;
  // This step returns 0 and does not exit, so the driver itself has to end the process with 64; a
  // plain return from run_driver would fail the death test.
  steps.write_output = table_then_failure;
  expect_failed_run_keeps(dir, args, steps);
}

// Each output holds its own path as text, so a stream mixed up with another file would show in the
// content. The dump outputs are not written at all.
int table_written(ColorlinkRun* run) {
  for (const std::string* name : {&run->files.output, &run->files.counts, &run->files.stat}) {
    std::fprintf(colorlink_output_stream(*name), "%s\n", name->c_str());
    if (!colorlink_finish_output(*name)) return 0;
  }
  return 1;
}

TEST(ColorlinkExit, SuccessPublishesTheSetAndNoUnusedDump) {
  TempDir dir;
  std::vector<std::string> args =
      args_in(dir, " Dump = 1, Output_DUMP_Filename_Base = '" + dir.file("d") + "',");
  ColorlinkSteps steps;
  steps.write_output = table_written;
  int status = 0;
  const std::string out = run_driver(args, steps, &status);
  EXPECT_EQ(status, 0) << out;
  const FolderFiles files = folder_files(dir.path());
  std::vector<std::string> names;
  for (const auto& f : files) names.push_back(f.first);
  // The namelist comes from args_in and the other three are the outputs. The dumps were asked for
  // but not written, so no name built on the base "d" may appear.
  EXPECT_EQ(names, (std::vector<std::string>{"nl", "q.txt", "s.txt", "t.tbl"}));
  EXPECT_EQ(files.at("t.tbl"), dir.file("t.tbl") + "\n");
}

}  // namespace
