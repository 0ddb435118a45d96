// The terminal display: segments at the header's bars, the colours of
// mode "m", rows longer than 5000 characters, and a column too wide.
#include <gtest/gtest.h>

#include <string>

#include "merge/idlookup/tests/idlookup_fixture.h"
#include "synth/text_files.h"

namespace idlookup_test {
namespace {

using skyweave::synth::read_text_file;

std::string padded(std::string s, std::size_t n) {
  s.resize(std::max(s.size(), n), ' ');
  return s;
}

struct Tables {
  std::string header, row;
};

Tables merged_row(const skyweave::synth::TempDir& dir, int idnum) {
  Tables t;
  int data = 0;
  for (const std::string& line : lines_of(read_text_file(dir.file("merged.tbl")))) {
    if (!line.empty() && line[0] == '|' && t.header.empty()) t.header = line;
    if (!line.empty() && line[0] != '|' && line[0] != '\\' && ++data == idnum) t.row = line;
  }
  return t;
}

// The three-band header's bars (from 1) are at 1, 8, 18, 29, 39, 50, 61,
// 68, 75, 88, 98, 105, 118, 128, 135, 148 and 158: the segments are 1-75,
// 75-148 and 148-158.
const std::pair<std::size_t, std::size_t> kSegments[] = {{1, 75}, {75, 148}, {148, 158}};

TEST(IdlookupDisplay, PlainSegmentsAtTheLastBarWithinColumn79) {
  skyweave::synth::TempDir dir;
  write_products(dir, standard_products());
  const auto r = run_idlookup(dir, {"list.txt", "M", "2"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Tables t = merged_row(dir, 2);
  ASSERT_EQ(t.header.size(), 158u);
  std::string expected = "\n";
  for (const auto& [s, e] : kSegments) {
    expected += " " + t.header.substr(s - 1, e - s + 1) + "\n " +
                padded(t.row, e).substr(s - 1, e - s + 1) + "\n\n";
  }
  EXPECT_EQ(r.output, expected + "\n");
}

TEST(IdlookupDisplay, ColourCycleOfModeM) {
  skyweave::synth::TempDir dir;
  write_products(dir, standard_products());
  const auto r = run_idlookup(dir, {"list.txt", "m", "2"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const Tables t = merged_row(dir, 2);
  const std::string esc = "\x1b";
  // Segment 1 (1-75): srcid1 at 69, the bar before it at 68.
  auto trim = [](const std::string& x) { return x.substr(0, x.find_last_not_of(' ') + 1); };
  const std::string h1 = t.header.substr(0, 75), r1 = trim(t.row.substr(0, 75));
  const std::string first = " " + h1.substr(0, 67) + esc + "[31m" + h1.substr(67) + "\n " + esc +
                            "[30m" + r1.substr(0, 67) + esc + "[31m" + r1.substr(67) + "\n\n";
  // Segment 2 (75-148): srcid2 after the bar at 98 (24th of the segment).
  const std::string h2 = t.header.substr(74, 74), r2 = trim(t.row.substr(74, 74));
  const std::string second = " " + h2.substr(0, 23) + esc + "[34m" + h2.substr(23) + "\n " +
                             esc + "[31m" + r2.substr(0, 23) + esc + "[34m" + r2.substr(23) +
                             "\n\n";
  EXPECT_EQ(r.output.substr(0, 1 + first.size() + second.size()), "\n" + first + second);
  EXPECT_EQ(r.output.substr(r.output.size() - 7), " " + esc + "[30m\n");
}

// A row of 7000 characters: the band column beyond character 5000 is
// found, and the display shows the row whole.
TEST(IdlookupDisplay, RowsLongerThan5000Characters) {
  skyweave::synth::TempDir dir;
  std::string header = "| IDNum|", row = "      1";
  for (int k = 0; k < 699; ++k) {
    header += "|   c" + std::to_string(10000 + k);  // 10 characters a column
    row += "     " + std::to_string(20000 + k);
  }
  header += "|srcid1|";
  row += "     42";
  ASSERT_GT(row.size(), 7000u);
  skyweave::synth::write_text_file(dir.file("wide.tbl"),
                                   header + "\n|  int |\n" + row + "\n");
  skyweave::synth::write_text_file(dir.file("list.txt"), "1\nwide.tbl\n");
  const auto r = run_idlookup(dir, {"list.txt", "M", "42", "-b", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Every data segment after the first begins at the bar that ended the one before.
  const auto lines = lines_of(r.output);
  std::string shown;
  for (std::size_t i = 2; i + 1 < lines.size(); i += 3) {
    shown += shown.empty() ? lines[i].substr(1) : lines[i].substr(2);
  }
  EXPECT_EQ(shown.substr(0, shown.find_last_not_of(' ') + 1), row);
}

// A coloured data segment that ends before the srcid position: the colour
// that opens the line, then the data as it is.
TEST(IdlookupDisplay, ColouredRowShorterThanTheSrcidPosition) {
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(dir.file("short.tbl"),
                                   "| IDNum|srcid1|\n|  int |  int |\n      1\n");
  skyweave::synth::write_text_file(dir.file("list.txt"), "1\nshort.tbl\n");
  const auto r = run_idlookup(dir, {"list.txt", "m", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_EQ(r.output, "\n | IDNum\x1b[31m|srcid1|\n \x1b[30m      1\n\n \x1b[30m\n");
}

TEST(IdlookupDisplay, AHeaderColumnWiderThan78) {
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(
      dir.file("wide.tbl"),
      "| IDNum|" + std::string(80, ' ') + "|srcid1|\n|  int |\n      1 x     5\n");
  skyweave::synth::write_text_file(dir.file("list.txt"), "1\nwide.tbl\n");
  const auto r = run_idlookup(dir, {"list.txt", "M", "1"});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("\n ERROR parsing header line\n"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace idlookup_test
