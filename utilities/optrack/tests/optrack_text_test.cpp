// removeCvs, the cutters, comma splitting and upper casing.
#include <cstring>
#include <string>
#include <vector>

#include "utilities/optrack/tests/optrack_fixture.h"

namespace {

// Checks the text helpers on tables of inputs and expected results, and the time stamps by their
// layout because the clock changes. The cutters, the splitter and str2uc write into the text they
// are given, so each case works on a writable copy. The returned pointers point into that copy and
// are valid only while it exists.
TEST(OptrackText, RemoveCvs) {
  const std::pair<const char*, const char*> cases[] = {
      {"$Revision: 1.9 $", "1.9"},
      {"$Revision: 12.104 $", "12.104"},
      {"$Revision$", "$Revision$"},  // unexpanded: shorter than the frame
      {"$Revi", "$Revi"},
      {"$Revisio: 1", "$Revisio: 1"},  // 11 characters
      {"1.0", "1.0"},
      {"", ""},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(removeCvs(text), expected) << text;
}

// Only the blank cutter skips a run of separators, and only the colon cutter alters the rest,
// turning later colons into blanks. Without a separator the rest is the empty string at the end of
// the text.
TEST(OptrackText, Cutters) {
  struct Case {
    char* (*cut)(char*);
    const char* text;
    const char* head;
    const char* rest;
  };
  const Case cases[] = {
      {parse_to_blank, "-i   INFILE name", "-i", "INFILE name"},
      {parse_to_blank, "word", "word", ""},
      {parse_to_colon, "double:m:s", "double", "m s"},
      {parse_to_colon, "int", "int", ""},
      {parse_to_bracket, "double[3]", "double", "3]"},
      {parse_to_comma, "1,2,3", "1", "2,3"},
      {parse_to_comma, "1", "1", ""},
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    const char* rest = c.cut(text.data());
    EXPECT_STREQ(text.data(), c.head) << c.text;
    EXPECT_STREQ(rest, c.rest) << c.text;
  }
}

// A count of n + 1 is the sign of too many values. With n = 3, "1,2,3,4,5" stops at the fourth
// piece, which keeps its comma as "4,5".
TEST(OptrackText, SplitByCommas) {
  struct Case {
    const char* text;
    int n;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"a,b,c", 3, {"a", "b", "c"}},
      {"a", 3, {"a"}},
      {"", 2, {""}},
      {"a,,b", 3, {"a", "", "b"}},
      {"1,2,3,4,5", 3, {"1", "2", "3", "4,5"}},  // n + 1 pieces at most, the last the rest
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text, c.text + std::strlen(c.text) + 1);
    // The extra slot holds that overflow piece.
    std::vector<char*> pieces(c.n + 1);
    const int count = split_by_commas(text.data(), pieces.data(), c.n);
    ASSERT_EQ(count, static_cast<int>(c.pieces.size())) << c.text;
    for (int k = 0; k < count; ++k) EXPECT_EQ(pieces[k], c.pieces[k]) << c.text;
  }
}

// The result is the length of the text, not the number of letters changed.
TEST(OptrackText, Str2uc) {
  char text[] = "Infile_9 a-z";
  EXPECT_EQ(str2uc(text), 12);
  EXPECT_STREQ(text, "INFILE_9 A-Z");
}

TEST(OptrackText, TimeStampForms) {
  const std::string stamp = timeStamp1();
  ASSERT_EQ(stamp.size(), 19u);
  EXPECT_EQ(stamp[4], '/');
  EXPECT_EQ(stamp[10], ' ');
  EXPECT_EQ(stamp[13], ':');
  const std::string begin = printed([] { timeStampBegin("prog", "2.0"); });
  // The first 19 characters are the time stamp, so the comparison starts behind them.
  EXPECT_EQ(begin.substr(19), " BEGIN prog v2.0\n");
  const std::string end = printed([] { timeStampEnd(3, "prog"); });
  EXPECT_EQ(end.substr(19), " END   prog status=3\n");
  const std::string ctime_text = timeStamp0();
  // The length is that of the standard ctime text without its newline.
  EXPECT_EQ(ctime_text.size(), 24u);  // "Sun Dec 27 12:39:15 2026"
}

}  // namespace
