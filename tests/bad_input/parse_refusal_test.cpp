// Values that do not parse, and values outside their range, across the
// pipeline modules (the module kit's option and namelist readers) and the
// class-library tools (the parameter cells): each is refused with the
// program's parameter code and a message naming the option or key and the
// text given, before anything is read or written. The leading number of
// "3.5" still reads as 3.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/text_files.h"
#include "tests/bad_input/refusal_fixture.h"
#include "tests/support/run_program.h"

namespace {

using bad_input::error_message_line;
using bad_input::Refusal;

std::string ancillary() { return std::string(std::getenv("SKYWEAVE_BIN_DIR")) + "/../ancillary"; }

// The closing lines of a class-library tool's run for code `code`.
std::string status_line(int code) {
  // The programs print the low 16 bits of a code: 0x260049 gives "Status Message: 0x0049", which
  // takes 23 bytes with its terminator.
  char text[48];
  std::snprintf(text, sizeof text, "Status Message: 0x%04x", code & 0xFFFF);
  return text;
}

// Each row holds a label, the program, its arguments, the texts to find and the outputs that must
// not appear. A row without a last number expects the default status 64; the tilelink and
// starblank rows expect 0x49, which is 73.
std::vector<Refusal> rows() {
  const std::string a = ancillary();
  // Printed in addition to the specific message; only some of the rows ask for it.
  const std::string syntax = "parse_args: command line syntax error\n";
  // Valid arguments that the tessveto bit rows share; each row adds the bad value and the output
  // prefix.
  const std::vector<std::string> veto = {"-id", "frames.lst", "-im", "frames.lst", "-bm", "0"};
  // The base list comes in by value, so every row extends its own copy: veto's 6 arguments and 4
  // more give a command of 10, and veto itself keeps its 6.
  auto with = [](std::vector<std::string> b, const std::vector<std::string>& more) {
    b.insert(b.end(), more.begin(), more.end());
    return b;
  };
  // Names out.map as the output here, which is why the tilelink rows list it as absent.
  const std::vector<std::string> link = {"-i",      "frames.lst", "-id",     "src.tbl", "-grf",
                                         "grf.tbl", "-odetmap",   "out.map", "-a",      a};
  // The prefix out_ applied to frame.fits gives out_frame.fits, the output that the starblank rows
  // check for.
  const std::vector<std::string> blank = {
      "-i", "frames.lst", "-tr", "NoTransform", "-opr", "out_", "-psr",
      "1",  "-x",         "3",   "-y",          "3",    "-a",   a};
  // A bad value is either no number ("abc") or a number out of range (16 for a bit of 0 to 15,
  // 1e308 for an int), and each kind has its own text. "-1" after an option must be taken as its
  // value, hence the range message. The codes 0x260049 and 0x250049 differ only above the low 16
  // bits, so both look for the same status line, and the text before it tells the two apart.
  return {
      {"tessveto -br abc",
       "tessveto",
       with(veto, {"-br", "abc", "-o", "out"}),
       {"tessveto_parse_args: value of -br is not a number: abc\n", syntax,
        error_message_line("tessveto", 0x200018)},
       {"out_frame_rmask.fits"}},
      {"tessveto -bo 16",
       "tessveto",
       with(veto, {"-bo", "16", "-o", "out"}),
       {"Bit numbers must lie between 0 and 15.\n", error_message_line("tessveto", 0x200018)},
       {"out_frame_rmask.fits"}},
      {"tessveto -br -1",
       "tessveto",
       with(veto, {"-br", "-1", "-o", "out"}),
       {"Bit numbers must lie between 0 and 15.\n"},
       {"out_frame_rmask.fits"}},
      {"tessveto -t -1",
       "tessveto",
       {"-id", "frames.lst", "-io", "frames.lst", "-t", "-1"},
       {"RM Threshold must lie between 0 and 1.\n", error_message_line("tessveto", 0x200018)},
       {}},
      {"tessveto -t 16",
       "tessveto",
       {"-id", "frames.lst", "-io", "frames.lst", "-t", "16"},
       {"RM Threshold must lie between 0 and 1.\n"},
       {}},
      {"seamlevel -w -1",
       "seamlevel",
       {"-i", "frames.lst", "-d", "frames.lst", "-w", "-1", "-t", "off.tbl"},
       {"WEIGHT = -1 must be a finite number of 0 or more.\n", syntax,
        error_message_line("seamlvl", 0x200018)},
       {"off.tbl"}},
      {"seamlevel -sb abc",
       "seamlevel",
       {"-i", "frames.lst", "-d", "frames.lst", "-sb", "abc", "-t", "off.tbl"},
       {"seamlvl_parse_args: value of -sb is not a number: abc\n", syntax},
       {"off.tbl"}},
      {"tilelink -edge 1e308",
       "tilelink",
       with(link, {"-edge", "1e308"}),
       {"the value of N_Edge lies outside the range of an int '1e308'", status_line(0x260049)},
       {"out.map"},
       0x49},
      {"tilelink -edge abc",
       "tilelink",
       with(link, {"-edge", "abc"}),
       {"couldn't read an int from the value of N_Edge 'abc'", status_line(0x260049)},
       {"out.map"},
       0x49},
      {"starblank -bit 1e308",
       "starblank",
       with(blank, {"-bit", "1e308"}),
       {"the value of Mask_Bit lies outside the range of a short '1e308'", status_line(0x260049)},
       {"out_frame.fits"},
       0x49},
      {"starblank -bit 16",
       "starblank",
       with(blank, {"-bit", "16"}),
       {"Mask_Bit should be from 0 to 15", status_line(0x250049)},
       {"out_frame.fits"},
       0x49},
  };
}

// Runs the program directly instead of through expect_refused, because it also compares the input
// frame and looks for temporaries, and it does not ask for an "exit code" line.
TEST(BadInputValues, NumbersThatDoNotParseOrLieOutsideTheirRangeAreRefused) {
  for (const Refusal& row : rows()) {
    SCOPED_TRACE(row.name);
    // A new folder for each row, so that an output left by one run cannot be blamed on the next.
    bad_input::TempDir dir;
    bad_input::write_frame_inputs(dir, bad_input::small_frame());
    // src.tbl is the source table that the tilelink rows name; with all inputs valid, the option's
    // value is left as the cause of the refusal.
    bad_input::write_pixel_table(dir);
    const std::string frame_before = skyweave::synth::read_text_file(dir.file("frame.fits"));
    const auto r = skyweave::testing::run_program(row.program, row.args, dir.path(), 20);
    // A run killed at the 20 s limit or by a crash ends the whole test here, and later rows are
    // not run; the checks below report and carry on.
    ASSERT_EQ(r.term_signal, 0) << r.output;
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // Messages are looked for anywhere in the output, in no particular order.
    for (const std::string& m : row.messages) {
      EXPECT_NE(r.output.find(m), std::string::npos) << "missing: " << m << "\n" << r.output;
    }
    for (const std::string& name : row.absent) {
      EXPECT_FALSE(std::filesystem::exists(dir.file(name))) << name;
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      // rfind with position 0 tests only the start of the name, so the result is 0 exactly when
      // the name begins with a dot, as a temporary's does.
      EXPECT_NE(entry.path().filename().string().rfind(".", 0), 0u) << entry.path();
    }
    EXPECT_EQ(skyweave::synth::read_text_file(dir.file("frame.fits")), frame_before);
  }
}

}  // namespace
