// The free-format line rule, shown on one table of lines compared byte for
// byte: where an item ends the line, long items, numbers and empty lines.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "support/lines/line_writer.h"

namespace {

using skyweave::lines::LineWriter;

// What `write` puts into a stream through a LineWriter.
std::string written(const std::function<void(LineWriter&)>& write) {
  std::FILE* file = std::tmpfile();
  EXPECT_NE(file, nullptr);
  LineWriter out(file);
  write(out);
  EXPECT_TRUE(out.ok());
  std::string text;
  std::rewind(file);
  for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
    text.push_back(static_cast<char>(c));
  }
  std::fclose(file);
  return text;
}

struct LineRow {
  const char* what;
  std::function<void(LineWriter&)> write;
  std::string expected;
};

TEST(LineWriter, ItemsFollowTheLineRule) {
  const std::string to79(76, 'a');  // after " AB" it ends at column 79
  const std::string to80(77, 'b');  // after " AB" it would reach column 80
  const std::string longer(100, 'c');
  const std::string widest(79, 'w');  // alone on a line it fills columns 2 to 80
  const std::vector<LineRow> rows = {
      {"an item ending at column 79 stays; the next one-character item moves",
       [&](LineWriter& w) { w.text("AB").text(to79).text("X").end_line(); },
       " AB" + to79 + "\n X\n"},
      {"an item that would reach column 80 starts a new line",
       [&](LineWriter& w) { w.text("AB").text(to80).end_line(); }, " AB\n " + to80 + "\n"},
      {"an item longer than a line stands whole on a line of its own",
       [&](LineWriter& w) { w.text("File: ").text(longer).text("next").end_line(); },
       " File: \n " + longer + "\n next\n"},
      {"an item on a line holding nothing is written whole",
       [&](LineWriter& w) { w.text(longer).end_line().text(widest).end_line(); },
       " " + longer + "\n " + widest + "\n"},
      {"negative and zero numbers after a text",
       [&](LineWriter& w) { w.text("NBands = ").number(-5).text("; Max = ").number(0).end_line(); },
       " NBands =  -5; Max =  0\n"},
      {"a number alone, and one that would reach column 80 keeps its blank",
       [&](LineWriter& w) { w.number(7).end_line().text(to80).number(123).end_line(); },
       "  7\n " + to80 + "\n  123\n"},
      {"empty lines are bare line ends; an empty text writes nothing",
       [&](LineWriter& w) { w.end_line().text("").end_line().text("x").end_line().end_line(); },
       "\n\n x\n\n"},
  };
  for (const LineRow& row : rows) {
    EXPECT_EQ(written(row.write), row.expected) << row.what;
  }
}

TEST(LineWriter, AFailedWriteIsReported) {
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  LineWriter out(full);
  out.text("lost").end_line();
  EXPECT_FALSE(out.ok());
  std::fclose(full);
}

}  // namespace
