// seamlevel's front: the usage text and the verbose echo byte for byte,
// the namelist and the option rules, and the required-input rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::testing::run_program;

// The uneven mix of tabs and blanks after the options is part of the expected text, so
// reformatting this literal breaks the test.
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n"
    "-n\tnamelist filename\n"
    "-i \tfilename defining the list of input interpolated images \n"
    "-d \tfilename defining the list of BCD images   \n"
    "Optional arguments:\n"
    "-u \tfilename defining the list of input uncertainty images \n"
    "-sb\tBottom Threshold for outliers\n"
    "-st\tTop Threshold for outliers \n"
    "-w\tweight to be added to the diagonal elements in order to minimize the offset\n"
    "-t \tOutput filename containing computed offsets\n"
    "-m\tMinimum number of images required to perform the outlier detection\n"
    "-o\tPrefix to be used with output file names\n"
    "-e        Switch to use sparse storage for many files\n"
    "-k        Switch to skip bad image checking for many files\n"
    "-q        Use median, (q)uicker.  Default = no.\n"
    "-z        Use one touch = no wgt median, (z)ippier.  Default = no.\n"
    "-v\tputs the code in verbose mode\n\n";
const std::string kIncomplete = "Error in command line arguments; required input not complete.\n\n";

// Matches anywhere in the output, so text printed before or after the expected part does not
// matter.
bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(SeamlevelParams, UsageAfterTheIncompleteLine) {
  const auto r = run_program("seamlevel", {});
  EXPECT_EQ(r.exit_status, 64);
  // The two strings are searched as one, which requires the usage text to follow the error line
  // with nothing in between.
  EXPECT_TRUE(has(r.output, kIncomplete + kUsage)) << r.output;
  EXPECT_TRUE(has(r.output, "Pipeline Module SEAMLEVEL Version 2.3\n"));
}

TEST(SeamlevelParams, RequiredInputAndSyntaxRules) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string expected;  // a line the run prints
  };
  // The parser tells several failures apart: an option left without its value is a syntax error
  // and not incomplete input; -1 after -w is taken as the value and refused for its range, not
  // read as an option; inf parses as a number and fails the same range rule, while abc fails as no
  // number at all.
  const std::vector<Case> cases = {
      {"-i without -d", {"-i", "a.lst"}, kIncomplete},
      {"-d without -i", {"-d", "a.lst"}, kIncomplete},
      {"bare word",
       {"-i", "a.lst", "-d", "b.lst", "stray"},
       "parse_args: command line syntax error\n"},
      {"value missing at the end",
       {"-i", "a.lst", "-d"},
       "parse_args: command line syntax error\n"},
      {"unknown option",
       {"-i", "none.lst", "-d", "none.lst", "-x"},
       "seamlvl_parse_args: unknown argument\n"},
      {"a weight of -1",
       {"-i", "a.lst", "-d", "b.lst", "-w", "-1"},
       "WEIGHT = -1 must be a finite number of 0 or more.\n"},
      {"a weight of inf",
       {"-i", "a.lst", "-d", "b.lst", "-w", "inf"},
       "WEIGHT = inf must be a finite number of 0 or more.\n"},
      {"a weight that is no number",
       {"-i", "a.lst", "-d", "b.lst", "-w", "abc"},
       "seamlvl_parse_args: value of -w is not a number: abc\n"},
      {"a count that is no number",
       {"-i", "a.lst", "-d", "b.lst", "-m", "x4"},
       "seamlvl_parse_args: value of -m is not a number: x4\n"},
  };
  // Every case must end with status 64 and an error message. Only the leading digits of the
  // message code are matched, so the cases do not fix which code belongs to which error; the
  // expected line tells them apart.
  for (const Case& c : cases) {
    const auto r = run_program("seamlevel", c.args);
    EXPECT_EQ(r.exit_status, 64) << c.name;
    EXPECT_TRUE(has(r.output, "seamlvl Error Message      0x00")) << c.name << "\n" << r.output;
    EXPECT_TRUE(has(r.output, c.expected)) << c.name << "\n" << r.output;
  }
}

// The echo of the namelist's values, with the options applied over them;
// -v given twice leaves verbose as the namelist set it.
TEST(SeamlevelParams, NamelistValuesAndTheVerboseEcho) {
  // None of the lists named here is created, so each run stops at the first list it tries to open.
  // The name in that message shows whether the namelist's value or the option's was used.
  skyweave::synth::TempDir dir;
  skyweave::synth::write_text_file(
      dir.file("s.nl"),
      skyweave::synth::pipeline_namelist("SEAMLEVELIN", {{"IMAGE_FNAMES_IN", "none.lst"},
                                                         {"IMAGE_FNAMES_UNC_IN", "u.lst"},
                                                         {"verbose", "1"},
                                                         {"Comment", "'ignored'"}}));
  // -verbose counts as a second -v: the two switch the namelist's 1 off and on again, so the echo
  // appears. Its lines are matched as one block, which also shows that the Comment entry adds no
  // line among them.
  auto r = run_program("seamlevel", {"-n", "s.nl", "-verbose", "-v"}, dir.path());
  EXPECT_TRUE(has(r.output,
                  "seamlvl_parse_namelist: Namelist File = \ts.nl\n"
                  "seamlvl_parse_args: Input Namelist File = \ts.nl\n"
                  "seamlvl_parse_args: Input Image List File = \tnone.lst\n"
                  "seamlvl_parse_args: Input Unc Image List File = \tu.lst\n"
                  "seamlvl_parse_args: I_Verbose = \t\t\t1\n"))
      << r.output;
  // The list named in the namelist is read: it does not open.
  EXPECT_TRUE(has(r.output, " get_list : cannot open file: none.lst\n")) << r.output;
  // A single -v turns the namelist's verbose 1 off, so no echo is printed, and -i replaces the
  // image list the namelist gives.
  r = run_program("seamlevel", {"-n", "s.nl", "-v", "-i", "other.lst"}, dir.path());
  EXPECT_FALSE(has(r.output, "I_Verbose")) << r.output;
  EXPECT_TRUE(has(r.output, " get_list : cannot open file: other.lst\n")) << r.output;
}

// A regridded frame whose TWRPOFFX puts its last pixel past the int range
// is refused where its offsets are read (READ_GEOM, BAD_KEYWORD_READ), and
// nothing is written.
TEST(SeamlevelParams, AnOffsetBeyondTheGrfPixelRangeIsRefused) {
  skyweave::synth::TempDir dir;
  const auto grid = skyweave::synth::grf_grid(40, 40);
  // This frame is valid, so the refusal can only come from the second one. The 64 values fill its
  // 8 x 8 pixels.
  skyweave::synth::write_float_image(dir.file("r1.fits"),
                                     skyweave::synth::regridded_frame(grid, 0, 0, 8, 8),
                                     std::vector<float>(64, 1.0f));
  // 2147483647 is the largest 32-bit int, so the offset itself still fits; it is the last of the 8
  // columns, 7 further on, that passes the range.
  skyweave::synth::write_float_image(dir.file("r2.fits"),
                                     skyweave::synth::regridded_frame(grid, 2147483647, 0, 8, 8),
                                     std::vector<float>(64, 1.0f));
  // The same list serves as -i and -d, since the run is expected to end while the geometry of the
  // regridded frames is read.
  skyweave::synth::write_list_file(dir.file("r.lst"), {"r1.fits", "r2.fits"});
  const auto r = run_program(
      "seamlevel", {"-i", "r.lst", "-d", "r.lst", "-t", "off.tbl", "-o", "corr"}, dir.path(), 30);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  // The message must name r2.fits and both of its offsets, so the user can find the bad frame in a
  // long list.
  EXPECT_TRUE(has(r.output,
                  "read_geom: TWRPOFFX = 2147483647, TWRPOFFY = 0 place [r2.fits] "
                  "outside the GRF pixel range\n"))
      << r.output;
  EXPECT_TRUE(has(r.output, "seamlvl Error Message      0x0016")) << r.output;
  EXPECT_TRUE(has(r.output, "seamlvl Error in Function  0x0005")) << r.output;
  // The run was given -t off.tbl, so the missing file shows that it stopped before writing its
  // table.
  EXPECT_FALSE(std::filesystem::exists(dir.file("off.tbl")));
}

}  // namespace
