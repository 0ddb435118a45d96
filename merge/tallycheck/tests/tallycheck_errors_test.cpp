// Tables tallycheck refuses or reads in part, failed writes, and the
// standard library only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "merge/tallycheck/tests/tallycheck_fixture.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/linked_libraries.h"
#include "tests/support/program_limits.h"

namespace tallycheck_test {
namespace {

using skyweave::synth::read_text_file;

const std::vector<std::string> kArgs = {"-b", "merged.tbl", "-q", "qa.txt"};

// The refusal messages quote the column-name row. table_text writes names, types and units in that
// order, so the first line starting with '|' is the one wanted.
std::string header_line(const Table& t) {
  for (const std::string& line : lines_of(table_text(t)))
    if (!line.empty() && line[0] == '|') return line;
  return "";
}

// A run that must fail with 64, `message` printed, and nothing written.
void expect_refused(const Table& t, const std::string& message,
                    const std::string& replace_from = "", const std::string& replace_to = "") {
  skyweave::synth::TempDir dir;
  std::string text = table_text(t);
  // Replaces every occurrence. The search resumes after the inserted text, so a replacement that
  // contains the searched text cannot loop forever. An empty replace_from starts at npos and
  // leaves the table as it was.
  for (std::size_t at = replace_from.empty() ? std::string::npos : text.find(replace_from);
       at != std::string::npos; at = text.find(replace_from, at + replace_to.size())) {
    text.replace(at, replace_from.size(), replace_to);
  }
  skyweave::synth::write_text_file(dir.file("merged.tbl"), text);
  const auto before = skyweave::testing::folder_files(dir.path());
  const auto r = skyweave::testing::run_program("tallycheck", kArgs, dir.path(), 60);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find(message), std::string::npos) << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

// Each case spoils one thing in an otherwise regular table. For two bands table_text names the
// flag column "CF", so a search for CnfFlg finds nothing.
TEST(TallycheckErrors, RefusedTables) {
  Table two = seeded_table(4, 5);
  two.bands = {1, 2};
  for (Row& r : two.rows) r.members.resize(2);
  expect_refused(two, " ERROR: can't find CnfFlg in header line:\n " + header_line(two) + "\n");
  // Three cases alter this table as text. Swapping "srcid" for another five characters keeps the
  // header's column widths, so the name is the only difference.
  const Table t = seeded_table(5, 5);
  // The survey variant has no "srcid" band columns.
  expect_refused(t, " ERROR: can't find srcid for ordinal band # 1 in header line:\n", "srcid",
                 "IDNmJ");
  Table first_only = seeded_table(6, 5);
  // Band 1 alone gets delta columns: once one band has them, the others must too. A table with
  // none at all is accepted, as PositionUncertainties shows.
  first_only.delta_bands = 1;
  expect_refused(first_only, " ERROR: can't find Delta_X_2 in header line:\n");
  // table_text prints the count with width 2, hence the blank in "NBands = 3". Only the declared
  // count changes; the columns of three bands stay.
  expect_refused(t, " ERROR: No. of bands less than 1\n        NBands =  0\n", "NBands = 3",
                 "NBands = 0");
  expect_refused(t, " ERROR: No. of bands greater than program maximum\n        NBands =  8; Max =  7\n",
                 "NBands = 3", "NBands = 8");
  // An unreadable SNR in the first row (row 1's SNR_1 or its blank).
  Table bad = seeded_table(7, 5);
  bad.rows[0].cnf = "000000";
  bad.rows[0].members[0] = {9, 5.0, "1.2.3", "0.1", "0.1"};
  // Index 6 is the first row: the banner, two \INT lines, then names, types and units take 0 to 5.
  const std::string row1 = lines_of(table_text(bad))[6];
  expect_refused(bad, " ERROR reading SNR on line:\n " + row1 + "\n");
}

// Unlike a bad SNR, trouble with position uncertainties does not fail the run: it exits with 0 and
// only the averaging is dropped, whether the columns are absent or a cell is unreadable.
TEST(TallycheckErrors, PositionUncertainties) {
  Table none = seeded_table(8, 50);
  none.delta_bands = 0;
  skyweave::synth::TempDir dir;
  auto r = run_tallycheck(dir, none, kArgs);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find(" NOTE: no position uncertainties (Delta_X_?) in file;\n"
                          "       averaging of position uncertainties will not be done.\n"),
            std::string::npos);
  EXPECT_EQ(r.output.find("AvgPosnVar"), std::string::npos);
  EXPECT_NE(r.output.find("S/N > min:"), std::string::npos);
  EXPECT_EQ(r.output.find("\n\n"), std::string::npos);  // no empty line before a table
  Table bad = seeded_table(9, 50);
  bad.rows[0].cnf = "000000";
  // The SNR texts stay readable, since a bad one would fail the run with 64 and hide the effect of
  // the Delta_X text "x.1".
  bad.rows[0].members[0] = {9, 5.0, "30.00", "x.1", "0.1"};
  bad.rows[0].members[1] = {10, 5.0, "30.00", "0.1", "0.1"};
  skyweave::synth::TempDir dir2;
  r = run_tallycheck(dir2, bad, kArgs);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string row1 = lines_of(table_text(bad))[6];
  EXPECT_NE(r.output.find(" Error reading position uncertainty on line:\n " + row1 +
                          "\n Averaging of position uncertainties will be turned off.\n"),
            std::string::npos)
      << r.output;
  EXPECT_FALSE(skyweave::testing::folder_files(dir2.path()).count("qa.txt.AvgPosnVar"));
  EXPECT_TRUE(skyweave::testing::folder_files(dir2.path()).count("qa.txt"));
}

// A write can fail at the start, because the folder "none" does not exist, or part-way, at a size
// limit. Either way no partly written list may remain.
TEST(TallycheckErrors, FailedWritesLeaveNothing) {
  const Table t = seeded_table(10, 3000);
  {
    skyweave::synth::TempDir dir;
    skyweave::synth::write_text_file(dir.file("merged.tbl"), table_text(t));
    const auto before = skyweave::testing::folder_files(dir.path());
    const auto r = skyweave::testing::run_program(
        "tallycheck", {"-b", "merged.tbl", "-q", "none/qa.txt", "-c", "1"}, dir.path(), 60);
    EXPECT_EQ(r.exit_status, 64);
    EXPECT_NE(r.output.find(" ERROR: could not write none/qa.txt.CleanMrgs\n"), std::string::npos)
        << r.output;
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
  }
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(dir.file("merged.tbl"), table_text(t));
  const auto before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  limits.file_size = 4096;  // the clean list of 3000 rows is larger
  const auto r = skyweave::testing::run_program_limited(
      "tallycheck", {"-b", "merged.tbl", "-q", "qa.txt", "-c", "2"}, dir.path(), limits);
  // The program has to notice the failed write and exit by itself; being killed by a signal at the
  // limit would not count.
  EXPECT_EQ(r.term_signal, 0);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find(" ERROR: could not write qa.txt.CleanDets\n"), std::string::npos)
      << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

// The leading "./" makes the two arguments differ as strings while they name one file, so
// comparing the texts would not protect the table. The refusal is worded as a failed write.
TEST(TallycheckErrors, QaFileMayNotNameTheTable) {
  skyweave::synth::TempDir dir;
  const Table t = seeded_table(11, 5);
  skyweave::synth::write_text_file(dir.file("merged.tbl"), table_text(t));
  const auto before = skyweave::testing::folder_files(dir.path());
  const auto r = skyweave::testing::run_program(
      "tallycheck", {"-b", "merged.tbl", "-q", "./merged.tbl"}, dir.path(), 60);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find(" ERROR: could not write ./merged.tbl\n"), std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

TEST(TallycheckLink, StandardLibraryOnly) {
  EXPECT_TRUE(skyweave::testing::links_standard_library_only(
      TALLYCHECK_LINK_COMMAND, skyweave::testing::program_path("tallycheck")));
}

}  // namespace
}  // namespace tallycheck_test
