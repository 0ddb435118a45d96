// Marked lines and their commands, one case a row: the platform, the
// source, the output bytes, the warnings and every summary record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "utilities/platshift/tests/platshift_fixture.h"

namespace platshift_test {
namespace {

// One conversion that must succeed. Messages are compared as a whole, so a row has to name every
// warning and every change record it expects.
struct Snippet {
  std::string what;
  std::string platform;
  std::string source;
  std::string output;
  std::vector<std::string> warned;   // the lines passed through as ambiguous
  std::vector<std::string> changes;  // the summary records before the line counts
  // Marked lines count as input even when they are dropped: "c%%%Mac: d 1" before x and y on win
  // gives 3 lines in and 2 out.
  int input_lines, output_lines;
};

// Warnings come first because they are printed during the pass, while the summary follows once the
// output is complete.
std::string expected_messages(const Snippet& s) {
  std::string text = kBanner;
  for (const std::string& line : s.warned) {
    // The line is quoted in a record of its own and followed by an empty one.
    text += " WARNING: ambiguous line (passed through):\n " + line + "\n\n";
  }
  for (const std::string& line : s.changes) text += " " + line + "\n";
  // A number is printed with a blank before it, so there is one blank more here than in the label
  // that platshift_summary writes. The change records below follow the same rule.
  text += " No. of input lines:     " + std::to_string(s.input_lines) + "\n";
  text += " No. of output lines:    " + std::to_string(s.output_lines) + "\n";
  return text + " Output file generated: out.f\n";
}

const std::string kNone = "No changes were necessary";
// The commands and the lines they reached are separate counts: "d 2,5" is 1 command and 2 lines.
std::vector<std::string> deletes(int commands, int lines) {
  return {"No. of delete commands:      " + std::to_string(commands),
          "No. of lines deleted:        " + std::to_string(lines)};
}
std::vector<std::string> activates(int commands, int lines) {
  return {"No. of activate commands:    " + std::to_string(commands),
          "No. of lines activated:      " + std::to_string(lines)};
}

// For winmac the tag obeyed is Mac, so in the row with each tag the Win command is dropped and a
// stays, while b and c are deleted: 6 lines in, 1 out. A count of 0 or less drops the marked line
// and still reports no changes. Lines in a command's range are plain text: under a 2, the mark
// "c%%%Win: d 1" becomes " %%%Win: d 1" and deletes nothing. In the last row the four backslashes
// of the source become two.
std::vector<Snippet> snippets() {
  // Used once as a plain line and once under an activate command, so both paths must keep its full
  // length. Activation only turns the leading c into a blank.
  const std::string long_line = "c     x = 1 ! " + std::string(186, 'L');  // 200 characters
  return {
      {"Mac-only tag on win", "win", "c%%%Mac: d 1\nx\ny\n", "x\ny\n", {}, {kNone}, 3, 2},
      {"WinMac on win", "win", "c%%%WinMac: d 1\nx\ny\n", "y\n", {}, deletes(1, 1), 3, 1},
      {"no tag", "win", "c%%% d 1\nx\n", "c%%% d 1\nx\n", {"c%%% d 1"}, {kNone}, 2, 2},
      {"winmac with each tag", "winmac", "c%%%Win: d 1\na\nc%%%Mac: d 1\nb\nc%%%WinMac: d 1\nc\n",
       "a\n", {}, deletes(2, 2), 6, 1},
      {"mac drops a Win-only line", "mac", "c%%%Win: d 1\nx\n", "x\n", {}, {kNone}, 2, 1},
      {"letter x", "win", "c%%%Win: x 2\nl1\nl2\n", "c%%%Win: x 2\nl1\nl2\n", {"c%%%Win: x 2"},
       {kNone}, 3, 3},
      {"d 0", "win", "c%%%Win: d 0\nl1\n", "l1\n", {}, {kNone}, 2, 1},
      {"negative count", "win", "c%%%Win: d -1\nl1\n", "l1\n", {}, {kNone}, 2, 1},
      {"a on a comment", "win", "c%%%Win: a 1\nc     x = 1\n", "      x = 1\n", {},
       activates(1, 1), 2, 1},
      {"A on a directive", "win", "c%%%Win: A 1\n!!GCC$ ATTRIBUTES STDCALL :: f\n",
       "!GCC$ ATTRIBUTES STDCALL :: f\n", {}, activates(1, 1), 2, 1},
      {"a line over 150 characters", "win", long_line + "\nc%%%Win: a 1\n" + long_line + "\n",
       long_line + "\n " + long_line.substr(1) + "\n", {}, activates(1, 1), 3, 2},
      {"text after !", "win", "c%%%Win: d 1 ! drop x: d 9\nx\ny\n", "y\n", {}, deletes(1, 1), 3,
       1},
      {"no colon", "win", "c%%%Win d 1\nx\n", "c%%%Win d 1\nx\n", {"c%%%Win d 1"}, {kNone}, 2, 2},
      {"nothing after the colon", "win", "c%%%Win:   \nx\n", "c%%%Win:\nx\n", {"c%%%Win:"},
       {kNone}, 2, 2},
      {"count 2,5", "win", "c%%%Win: d 2,5\na\nb\nc\n", "c\n", {}, deletes(1, 2), 4, 1},
      {"count d2", "win", "c%%%Win: d2\na\nb\nc\n", "c\n", {}, deletes(1, 2), 4, 1},
      {"count +1", "win", "c%%%Win: d +1\na\nb\n", "b\n", {}, deletes(1, 1), 3, 1},
      {"trailing blanks and blank lines", "win", "x = 1   \n\n   \n\ty \t \n",
       "x = 1\n \n \n\ty \t\n", {}, {kNone}, 4, 4},
      {"upper-case C is no mark", "win", "C%%%Win: d 1\nx\n", "C%%%Win: d 1\nx\n", {}, {kNone},
       2, 2},
      {"lower-case tags", "win", "c%%%win: d 1\nx\n", "c%%%win: d 1\nx\n", {"c%%%win: d 1"},
       {kNone}, 2, 2},
      {"a mark inside a command's range", "win", "c%%%Win: a 2\nc%%%Win: d 1\ncx\ny\n",
       " %%%Win: d 1\n x\ny\n", {}, activates(1, 2), 4, 3},
      {"a on an empty line", "win", "c%%%Win: a 1\n\nx\n", " \nx\n", {}, activates(1, 1), 3, 2},
      {"a mark after code", "win", "      x = 1 ! c%%%Win: d 1\ny\nz\n", "z\n", {},
       deletes(1, 1), 3, 1},
      {"a source without a final line end", "win", "c%%%Win: a 1\ncx", " x\n", {},
       activates(1, 1), 2, 1},
      {"an empty input", "win", "", "", {}, {kNone}, 0, 0},
      {"all three commands", "winmac",
       "c%%%Mac: b 1\n'\\\\\\\\'\nc%%%WinMac: a 1\nc y\nc%%%Mac: d 2\n1\n2\n",
       "'\\\\'\n  y\n", {},
       {"No. of activate commands:    1", "No. of lines activated:      1",
        "No. of delete commands:      1", "No. of lines deleted:        2",
        "No. of backslash commands:   1", "No. of corresponding lines:  1",
        "No. of backslashes removed:  2"},
       7, 2},
  };
}

TEST(PlatshiftSnippets, EachCaseGivesItsOutputAndSummary) {
  skyweave::synth::TempDir dir;
  for (const Snippet& s : snippets()) {
    SCOPED_TRACE(s.what);
    const ShiftRun r = run_platshift(dir, s.platform, s.source);
    EXPECT_EQ(r.status, 0) << r.messages;
    // Stops the whole test, not just this case, since without an output file the comparison below
    // would say nothing useful.
    ASSERT_TRUE(r.has_output);
    EXPECT_EQ(r.output, s.output);
    EXPECT_EQ(r.messages, expected_messages(s));
  }
}

}  // namespace
}  // namespace platshift_test
