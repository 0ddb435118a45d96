// Band numbers from the "srcid" columns, column location and leftadj.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "merge/common/merge_columns.h"

namespace {

// What a call prints through a line writer.
template <class Call>
std::string printed(Call call) {
  // open_memstream allocates the buffer and brings text and size up to date when the stream is
  // flushed or closed, so fclose must come before the copy; the buffer is then freed here.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* f = open_memstream(&text, &size);
  skyweave::lines::LineWriter out(f);
  call(&out);
  std::fclose(f);
  std::string s(text, size);
  std::free(text);
  return s;
}

TEST(MergeColumns, Leftadj) {
  EXPECT_EQ(merge::leftadj("   7"), "7" + std::string(24, ' '));
  EXPECT_EQ(merge::leftadj(""), std::string(25, ' '));
  EXPECT_EQ(merge::leftadj(std::string(30, 'x')), std::string(25, 'x'));
  // Leading blanks count towards the 25 characters taken: two blanks and 23 y's are read, then the
  // blanks move to the end.
  EXPECT_EQ(merge::leftadj("  " + std::string(30, 'y')), std::string(23, 'y') + "  ");
}

TEST(MergeColumns, GetidbReadsOneAndTwoDigitBands) {
  const std::string h = "| IDNum|srcid1| f |srcid2|srcid4| x |srcid12|";
  // Slot 0 stays unused because bands are stored from index 1.
  int band[8] = {};
  EXPECT_TRUE(printed([&](auto* out) { EXPECT_TRUE(merge::getidb(h, 4, band, out)); }).empty());
  EXPECT_EQ(band[1], 1);
  EXPECT_EQ(band[2], 2);
  EXPECT_EQ(band[3], 4);
  EXPECT_EQ(band[4], 12);
  // The header has four srcid columns, so a request for five fails at ordinal 5.
  const std::string missing = printed([&](auto* out) { EXPECT_FALSE(merge::getidb(h, 5, band, out)); });
  EXPECT_EQ(missing, " ERROR: can't find srcid for ordinal band # 5 in header line:\n " + h + "\n");
  const std::string bad = printed(
      [&](auto* out) { EXPECT_FALSE(merge::getidb("|srcid1|srcidX|", 2, band, out)); });
  EXPECT_EQ(bad, " ERROR: non-numeric srcid suffix for ordinal band # 2 in header line:\n"
                 " |srcid1|srcidX|\n");
}

TEST(MergeColumns, LocateColumnAndItsMessages) {
  const std::string h = "| IDNum|    X    |srcid2|";
  merge::Column c;
  ASSERT_TRUE(printed([&](auto* out) {
                EXPECT_TRUE(merge::locate_column(h, "srcid2  ", "header line", &c, out));
              }).empty());
  // The bars stand at 0, 7, 17 and 24, so the column runs from its leading bar at 17 to 23, seven
  // characters.
  EXPECT_EQ(c.start, 17u);
  EXPECT_EQ(c.end, 23u);
  EXPECT_EQ(merge::column_text("      1     2.000     12", c), "     12");
  // The name is filled to 11 characters, so srcid5 is followed by five blanks and then the
  // message's own one. The third header loses its trailing blanks when printed.
  const std::pair<std::string, std::string> cases[] = {
      {"| IDNum|", " ERROR: can't find srcid5      in header HLine:\n | IDNum|\n"},
      {"srcid5|", " ERROR: can't find pipe symbol preceding srcid5      in header HLine:\n srcid5|\n"},
      {"|srcid5   ", " ERROR: can't find pipe symbol after srcid5      in header HLine:\n |srcid5\n"},
  };
  for (const auto& [header, message] : cases) {
    EXPECT_EQ(printed([&](auto* out) {
                EXPECT_FALSE(merge::locate_column(header, "srcid5", "header HLine", &c, out));
              }),
              message);
  }
}

TEST(MergeColumns, ReadInt) {
  long long v = 0;
  EXPECT_TRUE(merge::read_int("   42  ", &v));
  EXPECT_EQ(v, 42);
  EXPECT_TRUE(merge::read_int("-3", &v));
  EXPECT_EQ(v, -3);
  // Covers blank texts, a trailing letter, an inner blank, a sign without digits and a value above
  // the long long range.
  for (const char* bad : {"", "   ", "4x", "1 2", "+", "99999999999999999999"})
    EXPECT_FALSE(merge::read_int(bad, &v)) << bad;
}

}  // namespace
