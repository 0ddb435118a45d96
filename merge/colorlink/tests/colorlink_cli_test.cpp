// colorlink run end to end: exit status, the first error or warning and no
// output left behind, for command lines good and bad; the usage text, the
// echo and the option listing byte for byte.
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

#include "merge/colorlink/tests/colorlink_test_text.h"
#include "synth/point_source_lists.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// The leading newline and the two trailing blanks belong to the expected bytes, because tests join
// this prefix directly to the message text.
const std::string kError = "\n* * * E R R O R:  ";
const std::string kWarning = "\n* * * W A R N I N G:  ";

// The usage text, piece by piece as the program's documentation gives it.
std::string usage_text() {
  // The first piece is wrapped in std::string because two string literals can't be joined with +;
  // each later piece is then appended from left to right. Tabs, blanks and line breaks all count,
  // as a test compares the whole text for equality.
  return std::string("\n\nusage:  colorlink <option flags> <specifications>\n") +
         "\n        where <option flags> may be:  -b, -d, -i, -n, -o, -p," +
         "\n                                      -q, -r, -s, -t, or -v,\n" +
         "\n        any one of which, if specified, must be followed by a" +
         "\n        blank and a corresponding specification, as follows.\n" +
         "\n\t-b basefilename   base of (output) dump file names" +
         " (for ORLIX only);\n\t                  optional," +
         " (the string '#.tbl', where # = band no.," +
         "\n\t                  will be added automatically" + " to the basefilename),\n" +
         "\n\t-d d_value        produce dump output - d_value = 1" + " for basic output," +
         "\n\t                  d_value = 2 for expanded output" +
         " (for ORLIX only);\n\t                  optional," +
         " (DEFAULT:  no dump output produced),\n" +
         "\n\t-i infilenames    name of input point-source files (2-7" +
         " files, names\n\t                  separated by a blank);" +
         " required (on command line\n" + "\t                  or in namelist file),\n" +
         "\n\t-n namelist       name of namelist file; optional,\n" +
         "\t                  (DEFAULT:  no namelist file used),\n" +
         "\n\t-o outfilename    name of output colorlinked file;" + " required (on command\n" +
         "\t                  line or in namelist file),\n" +
         "\n\t-p project        project data is from," +
         "\n\t                  project = 1 for ORLIX (= DEFAULT)," +
         "\n\t                  project = 2 for QUARN; optional,\n" +
         "\n\t-q spcmbfilename  name of (QA) spectral combination" + " counts file;\n" +
         "\t                  required (on command line or" + " in namelist file),\n" +
         "\n\t-r bprufilename   name of band-pair reg. uncertainties" + " file; optional," +
         "\n\t                  (DEFAULT:  no BPRU file - use" + " default values),\n" +
         "\n\t-s statfilename   name of (output) statistics file" + " (for ORLIX only);" +
         "\n\t                  required (on command line" + " or in namelist file),\n" +
         "\n\t-t id. nos.       trace (input) point sources through the" +
         " processing\n\t                  (id. nos. must be a list of" +
         " one point source per\n\t                  band, given in the same" +
         " order as input files, or\n\t                  zero, if no source" +
         " is desired in this band,\n\t                  separated by" + " blanks); optional,\n" +
         "\t                  (DEFAULT:  no trace output produced),\n" +
         "\n\t-v level          verbose mode - level = 1 for major steps," +
         "\n\t                  level = 2 for more detailed output;" + " optional,\n" +
         "\t                  (DEFAULT:  verbose mode turned off).\n" +
         "\n        The option flags (with corresponding specifications)" +
         " may be given\n        in arbitrary order.\n\n";
}

using colorlink_test::masked_dates;

// The mark <date> stands where masked_dates puts it, so this text can only be compared with output
// that has gone through that function first.
const std::string kBanner = "\nCOLORLINK, version 1.39 A50707, executed on <date>\n";

// The first error or warning of a run: its prefix and text up to the line end.
std::string first_message(const std::string& output) {
  // The search skips the newline that precedes the stars, so a returned message begins with "* * *
  // " and expected messages must begin the same way.
  std::size_t at = output.find("* * * ");
  // Without this return, substr would throw on a start position of npos when the output holds no
  // message.
  if (at == std::string::npos) return "";
  // If no newline follows, npos - at is still at least as long as the rest of the output, and
  // substr cuts it to what is there.
  return output.substr(at, output.find('\n', at) - at);
}

// One command line and what it must lead to. Besides "{dir}", an argument may be exactly {o1},
// {o2}, {q1} or {q2}, which becomes the path of a list written for the run. An empty message
// matches every output, so such a case checks only the status and the files.
struct RunCase {
  const char* name;
  std::vector<std::string> args;  // "{dir}" is replaced by the run's folder
  // The test takes 64 as a run that leaves no output; with 0 or 32 the run must have published its
  // files, 32 being the status of the cases that expect a warning.
  int exit_status;
  std::string message;  // the start of the first error or warning
};

// GoogleTest finds this overload through the type's namespace and shows the case name in failure
// reports instead of the bytes of the struct.
void PrintTo(const RunCase& c, std::ostream* os) { *os << c.name; }

// A few cases depend on exact values. The name of 256 characters is the shortest one over the
// limit of 255. In dump_over_output the base {dir}/s with band 3 gives {dir}/s3.tbl, which is also
// the statistics file. Where inputs a and b are named, no such files exist, so the expected
// message has to come before any complaint about them.
std::vector<RunCase> run_cases() {
  std::vector<std::string> ten_outputs = {"-i", "a", "b"};
  for (int k = 0; k < 10; ++k) ten_outputs.insert(ten_outputs.end(), {"-o", "{dir}/t"});
  return {
      {"one_word", {"-i"}, 64, ""},
      {"one_input",
       {"-i", "a"},
       64,
       "* * * E R R O R:  Unexpected input file count: 1 (should be 2 to 7)."},
      {"two_outputs",
       {"-o", "x", "-o", "y", "-i", "a", "b", "-q", "q"},
       64,
       "* * * E R R O R:  Too many output file names or output file name not found on"},
      {"ten_outputs_capped", ten_outputs, 64, "* * * E R R O R:  Too many output file names"},
      {"verbosity_3",
       {"-v", "3"},
       64,
       "* * * E R R O R:  Unknown verbosity level: 3 (should be 1 or 2)."},
      {"missing_hyphen", {"x", "y"}, 64, "* * * E R R O R:  Undefined option (missing hyphen): x"},
      {"unknown_option", {"-x", "y"}, 64, "* * * E R R O R:  Unknown option: -x"},
      {"eight_trace_ids",
       {"-t", "1", "2", "3", "4", "5", "6", "7", "8"},
       64,
       "* * * E R R O R:  Unexpected number of trace id. nos. (more than 7)."},
      {"dump_without_base",
       {"-d", "1", "-i", "a", "b"},
       64,
       "* * * E R R O R:  Dump option set, but dump base file name missing."},
      {"flag_last", {"-i", "a", "b", "-o"}, 64, "* * * E R R O R:  Missing value for option: -o"},
      {"name_too_long",
       {"-i", "a", "b", "-o", std::string(300, 'n')},
       64,
       "* * * E R R O R:  File name too long (more than 255 characters): nnn"},
      {"input_name_too_long",
       {"-i", "a", std::string(256, 'n'), "-o", "x"},
       64,
       "* * * E R R O R:  File name too long (more than 255 characters): nnn"},
      {"project1_without_stat",
       {"-i", "a", "b", "-o", "{dir}/t", "-q", "{dir}/q"},
       64,
       "* * * E R R O R:  Too many statistics file names or stat. file name not found"},
      {"project2_without_stat",
       {"-p", "2", "-i", "{q1}", "{q2}", "-o", "{dir}/t", "-q", "{dir}/q"},
       0,
       ""},
      {"dump_then_quarn",
       {"-d", "1", "-b", "{dir}/d", "-p", "2", "-i", "{q1}", "{q2}", "-o", "{dir}/t", "-q",
        "{dir}/q"},
       32,
       "* * * W A R N I N G:  Unexpected dump option specified - not allowed for QUARN (ignored)."},
      {"unknown_project",
       {"-p", "5", "-i", "{o1}", "{o2}", "-o", "{dir}/t", "-q", "{dir}/q", "-s", "{dir}/s"},
       32,
       "* * * W A R N I N G:  Unknown project - 5"},
      {"output_twice_by_name",
       {"-i", "a", "b", "-o", "{dir}/t", "-q", "{dir}/t", "-s", "{dir}/s"},
       64,
       "* * * E R R O R:  Can't open file {dir}/t"},
      {"dump_over_output",
       {"-d", "1", "-b", "{dir}/s", "-i", "a", "b", "-o", "{dir}/t", "-q", "{dir}/q", "-s",
        "{dir}/s3.tbl"},
       64,
       "* * * E R R O R:  Can't open file {dir}/s3.tbl"},
  };
}

// The search restarts at the beginning after each replacement, so dir must not contain "{dir}"
// itself or the loop would not end. The 5 is the length of the placeholder.
std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, dir);
  return text;
}

// Lists made for different channels hold the same two sources at the same positions; the channel
// is what tells them apart.
OrlixListSpec two_sources(int channel) {
  OrlixListSpec spec;
  spec.channel = channel;
  spec.sources = {{1, 10.0, 20.0}, {2, 30.0, 40.0}};
  return spec;
}

// Two ORLIX lists and two QUARN lists (with their position files) in the
// run's folder, named in the arguments {o1}, {o2}, {q1} and {q2}.
std::vector<std::string> with_lists(const std::vector<std::string>& args, const TempDir& dir) {
  // The writers run while this table is filled, so all four lists exist in the folder for every
  // case, whether its arguments name them or not.
  const std::string lists[4][2] = {
      {"{o1}", write_orlix_list(dir, "band1.tbl", two_sources(1))},
      {"{o2}", write_orlix_list(dir, "band2.tbl", two_sources(2))},
      {"{q1}", write_quarn_list(dir, "j0001ps.mc", {{1}, {2, 130.0}}, QuarnFrame{})},
      {"{q2}", write_quarn_list(dir, "h0001ps.mc", {{1}, {2, 130.0}}, QuarnFrame{})}};
  std::vector<std::string> out;
  // The argument is copied because it is overwritten below. A list placeholder must be the whole
  // argument, while "{dir}" may stand anywhere in it.
  for (std::string a : args) {
    for (const auto& list : lists)
      if (a == list[0]) a = list[1];
    out.push_back(with_dir(a, dir.path()));
  }
  return out;
}

class ColorlinkRunTest : public ::testing::TestWithParam<RunCase> {};

// The lists are written before the folder is recorded; in the other order they would count as
// files left by the run.
TEST_P(ColorlinkRunTest, StatusMessageAndNoOutput) {
  const RunCase& c = GetParam();
  TempDir dir;
  const std::vector<std::string> args = with_lists(c.args, dir);
  const FolderFiles before = folder_files(dir.path());
  const ProgramResult r = run_program("colorlink", args, dir.path());
  EXPECT_EQ(r.exit_status, c.exit_status) << r.output;
  // Searching backwards from position 0 can only match at the start, so this tests for a prefix;
  // an empty expected message gives 0 and passes.
  EXPECT_EQ(first_message(r.output).rfind(with_dir(c.message, dir.path()), 0), 0u) << r.output;
  // A failed run leaves nothing; one that ends, the table, the counts file
  // and for ORLIX lists the statistics file.
  std::vector<std::string> published;
  if (c.exit_status != 64) published = {"t", "q"};
  // The statistics file is expected only if the case passes -s: project2_without_stat publishes t
  // and q, unknown_project also s.
  if (c.exit_status != 64 && std::find(c.args.begin(), c.args.end(), "-s") != c.args.end())
    published.push_back("s");
  expect_folder_kept(before, folder_files(dir.path()), published);
}

// The case name becomes part of the test name, so it must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(CommandLines, ColorlinkRunTest, ::testing::ValuesIn(run_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The tens digit of the closing number follows the count of -o options, here two.
TEST(ColorlinkCli, CounterOfTwoOutputsEndsIn121) {
  const ProgramResult r =
      run_program("colorlink", {"-o", "x", "-o", "y", "-i", "a", "b", "-q", "q"});
  // The spelling "commmand" is part of the text being matched.
  EXPECT_NE(r.output.find("commmand line or in namelist file - ABORTING. (121)\n"),
            std::string::npos)
      << r.output;
}

// Ten outputs show as 9 in the tens digit. Added uncapped, they would turn 1 in the hundreds into
// 2, giving 201 instead of 191.
TEST(ColorlinkCli, TenOutputsDoNotCarryIntoTheCountsDigit) {
  std::vector<std::string> args = {"-i", "a", "b", "-q", "q"};
  for (int k = 0; k < 10; ++k) args.insert(args.end(), {"-o", "x"});
  const ProgramResult r = run_program("colorlink", args);
  EXPECT_NE(r.output.find("ABORTING. (191)\n"), std::string::npos) << r.output;
}

// The list is given to -i by its full path and to -s as ./band1.tbl, so comparing the two names as
// text would not reveal that they are one file.
TEST(ColorlinkCli, OutputNamingAnInputListIsRefusedAndTheListKept) {
  TempDir dir;
  const std::string list = dir.file("band1.tbl");
  write_text_file(list, "\\int Total_PS_Number = 0\n");
  write_text_file(dir.file("band2.tbl"), "\\int Total_PS_Number = 0\n");
  const FolderFiles before = folder_files(dir.path());
  const ProgramResult r = run_program("colorlink",
                                      {"-i", list, dir.file("band2.tbl"), "-o", dir.file("out.tbl"),
                                       "-q", dir.file("q"), "-s", "./band1.tbl"},
                                      dir.path());
  EXPECT_EQ(r.exit_status, 64);
  // The message repeats the name as it was typed, not the resolved path.
  EXPECT_EQ(first_message(r.output), "* * * E R R O R:  Can't open file ./band1.tbl") << r.output;
  expect_folder_kept(before, folder_files(dir.path()));
}

TEST(ColorlinkCli, UsageAfterTheBannerByteForByte) {
  const ProgramResult r = run_program("colorlink", {"-i"});
  ASSERT_EQ(r.exit_status, 64);
  // Equality, not a search, so no error message may appear between the banner and the usage text.
  EXPECT_EQ(masked_dates(r.output), kBanner + usage_text());
}

TEST(ColorlinkCli, ParseFailurePrintsAbortAndUsage) {
  const ProgramResult r = run_program("colorlink", {"-i", "a", "b", "-o"});
  // The first message ends its line and kError starts with another newline, which leaves one blank
  // line between the two errors.
  const std::string expected = "\n* * * E R R O R:  Missing value for option: -o\n" + kError +
                               "Parsing of command line failed - ABORTING.\n" + usage_text();
  EXPECT_NE(r.output.find(expected), std::string::npos) << r.output;
}

TEST(ColorlinkCli, EchoAndOptionListingWithEveryOption) {
  TempDir dir;
  // The namelist group is empty, so every value in the listing comes from the command line.
  write_text_file(dir.file("nl"), "&COLORLINKIN\n&END\n");
  write_orlix_list(dir, "a", two_sources(1));
  // Channel 3 for the second list shows that dump files are numbered by channel, not by position:
  // the run must write base3.tbl, not base2.tbl.
  write_orlix_list(dir, "b", two_sources(3));
  TarnTableSpec bpru;
  for (const char* name : {"seed_index", "cand_index", "X_sigma", "Y_sigma", "XY_csd"})
    bpru.columns.push_back({name});
  // The row's indices 1 and 3 are the channels of the two lists.
  bpru.rows.push_back(TarnRow({"1", "3", "0.1", "0.1", "0"}));
  write_tarn_table(dir, "r", bpru);
  const FolderFiles before = folder_files(dir.path());
  // Trace number 5 matches neither list, whose sources are 1 and 2, and the run must still end
  // with 0.
  const std::vector<std::string> args = {"-b", "base", "-d",  "2",  "-i", "a",  "b",  "-n",
                                         "nl", "-o",   "out", "-p", "1",  "-q", "q",  "-r",
                                         "r",  "-s",   "s",   "-t", "5",  "0",  "-v", "1"};
  const ProgramResult r = run_program("colorlink", args, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  std::string echo =
      "\nContents of the command line (for this run):\n" + program_path("colorlink") + " ";
  // Each argument is followed by a blank, the last one too, before the line ends.
  for (const std::string& a : args) echo += a + " ";
  // The listing has its own order, whatever the order of the flags: -b comes first in the
  // arguments but after -d here.
  const std::string listing =
      echo + "\n" + "\n\nThe following options were found:\n" +
      "\n-i:  Process the following 2 point-source input files:\n\ta\n\tb\n" +
      "\n-n:  Read the following namelist file:\n\tnl\n" +
      "\n-o:  Write the colorlinked data to the following output file:\n\tout\n" +
      "\n-q:  Write (QA) spectral combination counts to the following output file:\n\tq\n" +
      "\n-r:  Read the following band-pair registration uncertainties file:\n\tr\n" +
      "\n-s:  Write statistical data to the following output file:\n\ts\n" +
      "\n-d:  Produce expanded dump output\n" +
      "\n-b:  Use the following dump base file name:\n\tbase\n" +
      "\n-p:  Project set to 1 (= ORLIX)\n" +
      "\n-t:  Trace the following point sources:\n\t5\t0\n" +
      "\n-v:  Verbose mode set to ON (level 1)\n\n" + "\nRead namelist information.\n";
  const std::string out = masked_dates(r.output);
  // Only the start is compared, because the output of the processing itself follows the listing.
  EXPECT_EQ(out.rfind(kBanner + listing, 0), 0u) << r.output;
  const std::string end = "\nCOLORLINK processing completed on <date>\n\n";
  // This stops the test before the unsigned subtraction below could wrap around on a short output.
  ASSERT_GE(out.size(), end.size());
  EXPECT_EQ(out.substr(out.size() - end.size()), end) << r.output;
  expect_folder_kept(before, folder_files(dir.path()), {"base1.tbl", "base3.tbl", "out", "q", "s"});
}

}  // namespace
