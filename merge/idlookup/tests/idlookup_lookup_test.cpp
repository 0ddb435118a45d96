// Finding the source's row: by IDNum, by a band's srcid, in a detection
// file; the band numbers of the header; mode "A" and its passes; the GUI
// file and the dump records.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "merge/common/tests/colorlink_run.h"
#include "merge/idlookup/tests/idlookup_fixture.h"
#include "synth/text_files.h"

namespace idlookup_test {
namespace {

using skyweave::synth::read_text_file;

std::string trimmed(const std::string& s) { return s.substr(0, s.find_last_not_of(' ') + 1); }

// The line of `file` (a table text) whose first field is `id`.
std::string row_of(const std::string& text, int id, std::size_t width) {
  for (const std::string& line : lines_of(text)) {
    if (line.empty() || line[0] == '|' || line[0] == '\\') continue;
    if (std::stoi(line.substr(0, width)) == id) return line;
  }
  ADD_FAILURE() << "no row " << id;
  return "";
}

std::string header_of(const std::string& text) {
  for (const std::string& line : lines_of(text))
    if (!line.empty() && line[0] == '|') return line;
  return "";
}

class LookupTest : public ::testing::Test {
 protected:
  void SetUp() override { write_products(dir_, standard_products()); }
  std::string merged() { return read_text_file(dir_.file("merged.tbl")); }
  skyweave::synth::TempDir dir_;
};

TEST_F(LookupTest, IdNumAndBandSourceIds) {
  const struct {
    std::vector<std::string> args;
    int idnum;
  } cases[] = {{{"list.txt", "M", "7"}, 7}, {{"list.txt", "M", " 7"}, 7},
               {{"list.txt", "M", "12", "-b", "2"}, 2}, {{"list.txt", "M", "9", "-b", "5"}, 3}};
  for (const auto& c : cases) {
    const auto r = run_idlookup(dir_, c.args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string row = row_of(merged(), c.idnum, 7);
    EXPECT_NE(r.output.find("\n " + row.substr(0, 75) + "\n"), std::string::npos) << r.output;
  }
}

// On a real colorlink run: the last merged row by IDNum, and a row by the
// srcid of its band-5 member.
TEST(LookupOnColorlink, RowsOfARealRun) {
  skyweave::synth::TempDir dir;
  const merge_test::ColorlinkRun run = merge_test::colorlink_run(dir, 400, 8301);
  ASSERT_EQ(run.run.exit_status, 0) << run.run.output.substr(0, 2000);
  skyweave::synth::write_text_file(dir.file("list.txt"),
                                   "3   bands of the run\nmerged.tbl\ndet1.tbl   \ndet2.tbl   \n"
                                   "det5.tbl   \nrun_1.tbl\nrun_2.tbl\nrun_5.tbl\n");
  const std::string merged = read_text_file(dir.file("merged.tbl"));
  int last = 0, with_band5 = 0, srcid5 = 0;
  for (const std::string& line : lines_of(merged)) {
    if (line.empty() || line[0] == '|' || line[0] == '\\') continue;
    last = std::stoi(line.substr(0, 7));
    // IDNum .. CnfFlg, then per band srcid, flux, deltflux, SNR, Delta_X
    // and Delta_Y: band 5's srcid is the 20th cell.
    std::istringstream cells(line);
    std::string cell;
    for (int k = 0; k < 20; ++k) cells >> cell;
    if (srcid5 == 0 && cell != "0") {
      srcid5 = std::stoi(cell);
      with_band5 = last;
    }
  }
  ASSERT_GT(srcid5, 0);
  const struct {
    std::vector<std::string> args;
    int idnum;
  } cases[] = {{{"list.txt", "M", std::to_string(last)}, last},
               {{"list.txt", "M", std::to_string(srcid5), "-b", "5"}, with_band5}};
  for (const auto& c : cases) {
    const auto r = run_idlookup(dir, c.args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::string row = row_of(merged, c.idnum, 7);
    EXPECT_NE(r.output.find("\n " + row.substr(0, 75) + "\n"), std::string::npos) << r.output;
  }
}

TEST_F(LookupTest, BandNumbersComeFromTheHeader) {
  ColorlinkProducts p = standard_products();
  p.bands = {1, 2, 4};
  skyweave::synth::TempDir dir;
  write_products(dir, p);
  const auto r = run_idlookup(dir, {"list.txt", "d", "9", "-b", "4", "-g", "gui.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string det = read_text_file(dir.file("det4.tbl"));
  const auto gui = lines_of(read_text_file(dir.file("gui.txt")));
  ASSERT_GE(gui.size(), 2u);
  EXPECT_EQ(gui[0], " |B" + trimmed(header_of(det)));
  EXPECT_EQ(gui[1], "  4" + trimmed(row_of(det, 9, 9)));
}

TEST_F(LookupTest, GuiFileOfAMergedRow) {
  const auto r = run_idlookup(dir_, {"list.txt", "M", "7", "-g", "gui.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(read_text_file(dir_.file("gui.txt")),
            " " + trimmed(header_of(merged())) + "\n " + trimmed(row_of(merged(), 7, 7)) + "\n");
}

// Mode "A" on the source with members in bands 1 and 5: the merged pass,
// then one pass per member, each with its dump records; a pass that finds
// none after one that did closes with the dashes.
TEST(IdlookupAllMode, OnePassPerMember) {
  ColorlinkProducts p = standard_products();
  p.dumps[0].pop_back();  // seed 8 of band 1, its band-5 candidate 9
  p.dumps[2].pop_back();  // seed 9 of band 5
  skyweave::synth::TempDir dir;
  write_products(dir, p);
  const auto r = run_idlookup(dir, {"list.txt", "A", "3", "-g", "gui.txt"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string det1 = read_text_file(dir.file("det1.tbl"));
  const std::string det5 = read_text_file(dir.file("det5.tbl"));
  const std::string dump5 = read_text_file(dir.file("run_5.tbl"));
  const std::string merged = read_text_file(dir.file("merged.tbl"));
  const std::string hd = trimmed(lines_of(dump5)[1]);
  const std::string expected =
      " " + trimmed(header_of(merged)) + "\n " + trimmed(row_of(merged, 3, 7)) + "\n" +
      " |B" + trimmed(header_of(det1)) + "\n  1" + trimmed(row_of(det1, 8, 9)) + "\n" +
      // the band-5 dump row of seed 7 whose candidate 8 is of band 1; the
      // row of seed 3 names a candidate 8 of band 2 and is not taken
      " |B" + hd + "\n  5" + trimmed(lines_of(dump5)[5]) + "\n" +
      " |B" + trimmed(header_of(det5)) + "\n  5" + trimmed(row_of(det5, 9, 9)) + "\n";
  EXPECT_EQ(read_text_file(dir.file("gui.txt")), expected);
  EXPECT_EQ(r.output.find("No dump information found"), std::string::npos) << r.output;
  const std::string closing = "\n\n " + std::string(52, '-') + "\n\n";
  EXPECT_EQ(r.output.size() - r.output.rfind(closing), closing.size()) << r.output;
}

TEST(IdlookupAllMode, NoDumpRecordsAtAll) {
  skyweave::synth::TempDir dir;
  write_products(dir, standard_products());
  const auto r = run_idlookup(dir, {"list.txt", "A", "6"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::size_t count = 0;
  for (std::size_t at = r.output.find("No dump information found"); at != std::string::npos;
       at = r.output.find("No dump information found", at + 1)) {
    ++count;
  }
  EXPECT_EQ(count, 2u);  // the passes of bands 1 and 2
}

// The dump section of "d 5 -b 1": seed 5's rows in the band-1 dump (columns
// 1-8), and the rows naming 5 as a band-1 candidate (columns 51-58 with
// pbnd 1 in columns 44-50) in the others.
TEST_F(LookupTest, DumpRecordsAndTheirFraming) {
  const auto r = run_idlookup(dir_, {"list.txt", "d", "5", "-b", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  auto cols = [](const std::string& line, std::size_t from, std::size_t to) {
    std::string s = line;
    s.resize(std::max(s.size(), to), ' ');
    return s.substr(from - 1, to - from + 1);
  };
  auto record = [&](const std::string& dump, int row) {
    const auto lines = lines_of(read_text_file(dir_.file(dump)));
    return "\n " + cols(lines[1], 1, 51) + "\n " + cols(lines[row], 1, 51) + "\n\n " +
           cols(lines[1], 51, 96) + "\n " + cols(lines[row], 51, 95) + "\n";
  };
  const std::string dashes = " " + std::string(52, '-') + "\n";
  const std::string expected =
      "\n" + dashes + "\n run_1.tbl: dump file for band 1 :\n" + record("run_1.tbl", 3) +
      "\n -  -  -  -  -  -  -  -  -  -  -  -  -  -  -  -  -\n" + record("run_1.tbl", 4) + "\n" +
      dashes + "\n run_2.tbl: dump file for band 2 :\n" + record("run_2.tbl", 3) + "\n" + dashes +
      "\n run_5.tbl: dump file for band 5 :\n" + record("run_5.tbl", 4) + "\n" + dashes + "\n";
  ASSERT_GE(r.output.size(), expected.size());
  EXPECT_EQ(r.output.substr(r.output.size() - expected.size()), expected) << r.output;
}

}  // namespace
}  // namespace idlookup_test
