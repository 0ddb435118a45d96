// Numbered reads through the line index: the same lines as a rescan from the
// start, whole lines up to a caller's limit, and the characters read
// counted, so the cost of reading a list by number is checked without timing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

using pixcore::File;
using skyweave::synth::TempDir;

namespace {

// The numbered read as it was before the index: rewind and skip k - 1
// newlines, then read the line cut at 1024 characters.
std::string rescan_line(const std::string& path, int k) {
  FILE* f = std::fopen(path.c_str(), "r");
  std::string line;
  for (int skipped = 0; skipped < k - 1;) {
    const int c = std::fgetc(f);
    if (c == EOF) break;
    if (c == '\n') ++skipped;
  }
  for (int c = std::fgetc(f); c != EOF && c != '\n'; c = std::fgetc(f)) {
    if (line.size() < static_cast<size_t>(File::kMaxLineLength)) line += static_cast<char>(c);
  }
  std::fclose(f);
  return line;
}

class PixcoreFileIndex : public pixcore_test::PixcoreTest {
 protected:
  // n lines of varied lengths (blank ones too), the last one unterminated.
  std::string WriteLines(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) {
      text += std::to_string(i) + std::string(static_cast<size_t>(i % 7) * 3, 'x');
      if (i % 11 == 0) text += "\n";  // a blank line after it
      if (i < n) text += "\n";
    }
    const std::string path = dir.file("lines.lst");
    skyweave::synth::write_text_file(path, text);
    lines_ = static_cast<int>(std::count(text.begin(), text.end(), '\n')) +
             (text.back() != '\n' ? 1 : 0);
    file_size_ = static_cast<long long>(text.size());
    return path;
  }

  TempDir dir;
  int lines_ = 0;
  long long file_size_ = 0;
};

TEST_F(PixcoreFileIndex, NumberedReadsMatchTheRescanAndCostOneLine) {
  const std::string path = WriteLines(100000);
  File list(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  ASSERT_EQ(list.NumberLines(), lines_);
  std::vector<int> sample = {1, 2, 11, 12, 13, lines_ - 1, lines_};
  std::mt19937 random(5);
  for (int i = 0; i < 150; ++i) sample.push_back(1 + static_cast<int>(random() % lines_));
  char line[File::kMaxLineLength + 1];
  for (int k : sample) {
    const long long before = pixcore::io_counters().file_characters_read;
    list.ReadLine(line, k);
    const long long read = pixcore::io_counters().file_characters_read - before;
    EXPECT_EQ(std::string(line), rescan_line(path, k)) << "line " << k;
    EXPECT_LE(read, static_cast<long long>(std::strlen(line)) + 1) << "line " << k;
  }
  // Out of range: reported, the buffer kept; the index survives.
  std::strcpy(line, "kept");
  list.ReadLine(line, 0);
  EXPECT_STREQ(line, "kept");
  list.ReadLine(line, lines_ + 1);
  EXPECT_STREQ(line, "kept");
  EXPECT_EQ(list.ReadNumberedLine(line, lines_ + 1, 10), -1);
  EXPECT_STREQ(line, "kept");
}

TEST_F(PixcoreFileIndex, ReadingEveryLineInOrderReadsTheFileAtMostTwice) {
  const std::string path = WriteLines(100000);
  const long long before = pixcore::io_counters().file_characters_read;
  File list(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  const int n = list.NumberLines();
  char line[File::kMaxLineLength + 1];
  for (int k = 1; k <= n; ++k) list.ReadLine(line, k);
  EXPECT_EQ(std::string(line), rescan_line(path, n));  // the unterminated last line
  EXPECT_LE(pixcore::io_counters().file_characters_read - before, 2 * file_size_);
}

TEST_F(PixcoreFileIndex, IndexIsRebuiltAfterReopenAndAfterWrites) {
  const std::string path = dir.file("grow.lst");
  skyweave::synth::write_list_file(path, {"a", "bb"}, true);
  File list(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  char line[File::kMaxLineLength + 1];
  list.ReadLine(line, 2);
  EXPECT_STREQ(line, "bb");
  skyweave::synth::write_list_file(path, {"ccc", "d", "eeeee"}, false);
  ASSERT_EQ(list.Open("r"), 0);
  list.ReadLine(line, 3);
  EXPECT_STREQ(line, "eeeee");
  list.Rewind();  // keeps the index: still the third line
  list.ReadLine(line, 2);
  EXPECT_STREQ(line, "d");
  list.ReadLine(line);  // the sequential read goes on after it
  EXPECT_STREQ(line, "eeeee");
}

TEST_F(PixcoreFileIndex, WholeLinesUpToTheCallersLimit) {
  const std::string path = dir.file("long.lst");
  skyweave::synth::write_text_file(path, "head\n" + std::string(5000, 'q') + "\ntail");
  File list(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  std::vector<char> whole(81921);
  EXPECT_EQ(list.ReadNumberedLine(whole.data(), 2, 81920), 5000);
  EXPECT_EQ(std::string(whole.data()), std::string(5000, 'q'));
  char line[File::kMaxLineLength + 1];
  list.ReadLine(line, 2);
  EXPECT_EQ(std::string(line), std::string(File::kMaxLineLength, 'q'));
  char small[11];
  EXPECT_EQ(list.ReadNumberedLine(small, 2, 10),
            5000);  // longer than the limit: told so
  EXPECT_EQ(std::string(small), std::string(10, 'q'));
  EXPECT_EQ(list.ReadNumberedLine(small, 3, 10), 4);
  EXPECT_STREQ(small, "tail");
}

// Lists of file names are read whole or refused: a name cut at the limit
// would open another file than the list holds.
TEST_F(PixcoreFileIndex, ListLinesAreWholeOrRefused) {
  const std::string path = dir.file("names.lst");
  const std::string longest(File::kMaxLineLength, 'n');
  skyweave::synth::write_text_file(path, longest + "\n" + longest + "x\nlast");
  File list(path.c_str(), pixcore::kOptionalQuiet);
  ASSERT_EQ(list.Open("r"), 0);
  char line[File::kMaxLineLength + 1];
  EXPECT_TRUE(list.ReadListLine(line, 1));
  EXPECT_EQ(std::string(line), longest);
  EXPECT_TRUE(list.ReadListLine(line, 3));  // unterminated last line
  EXPECT_STREQ(line, "last");
  EXPECT_FALSE(list.ReadListLine(line, 2));  // not fatal at this level: no name at all
  EXPECT_STREQ(line, "");
  EXPECT_EXIT(
      {
        File required(path.c_str(), pixcore::kRequired);
        required.Open("r");
        std::fflush(stdout);
        dup2(2, 1);
        required.ReadListLine(line, 2);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x49),
      pixcore_test::literal("ERROR: TESTTOOL: line 2 of " + path +
                            " is longer than 1024 characters  in " + path + "\n"));
}

}  // namespace
