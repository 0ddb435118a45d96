// End-to-end runs of pixdemo, a small class-library tool: usage, namelist
// and command line, unknown options, the run-ending errors and the log.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pixcore/tests/test_support.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::class_namelist;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

namespace {

// Passed with -anc so that a run finds errorcodes.h whatever its working directory; the log takes
// the names of its status and function codes from that table.
const std::string kAncillary = SKYWEAVE_ANCILLARY_DIR;

// cwd matters to the runs that give no -anc, because the tool then looks for ./errorcodes.h, as
// the missing-table test shows.
ProgramResult run_demo(const std::vector<std::string>& args, const std::string& cwd = "") {
  return skyweave::testing::run_program(PIXDEMO_PATH, args, cwd);
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The closing lines of a log, with time and date as patterns.
std::string closing_lines_pattern(const std::string& status_lines) {
  // status_lines goes into the regular expression as it stands, so a caller must escape any
  // special character in it. The day of the month is matched as [ 0-9][0-9] because a one-digit
  // day is padded with a space. The version 1.5 repeats the number that pixdemo's main passes to
  // SetUp, and the two must change together.
  return status_lines +
         "Processing time: [0-9]+\\.[0-9]{6} seconds\n"
         "Current date/time: [A-Z][a-z]{2} [A-Z][a-z]{2} [ 0-9][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
         "[0-9]{4}\n"
         "Program pixdemo, version 1\\.5, terminated\\.\n";
}

// GoogleTest builds a new fixture object for each test, so each test has its own directory and no
// log or namelist is left over from another.
class PixcoreDemoRun : public ::testing::Test {
 protected:
  TempDir dir;
  // Writes three sections that share the key Output_Name, so the name a run echoes tells which
  // section was read. OTHER comes first and holds values that no test expects; a reader that
  // ignored section names would return other.fits. T2PIXDEMO sets nothing but the name, which lets
  // the prefix test see whether values leak in from PIXDEMO.
  std::string namelist() {
    const std::string path = dir.file("run.nl");
    write_text_file(
        path, class_namelist("OTHER", {{"Output_Name", "other.fits"}, {"Flux_Fraction", "9"}}) +
                  class_namelist("PIXDEMO", {{"Output_Name", "'out.fits'"},
                                             {"Flux_Fraction", "0.5"},
                                             {"Max_Sources", "4"}}) +
                  class_namelist("T2PIXDEMO", {{"Output_Name", "t2.fits"}}));
    return path;
  }
};

TEST_F(PixcoreDemoRun, NoArgumentsPrintsUsageAndExits75) {
  // With no arguments there is no -anc, so the table has to lie in the working directory; without
  // it the log could not print the name USAGE_REQUESTED.
  std::filesystem::copy_file(kAncillary + "/errorcodes.h", dir.file("errorcodes.h"));
  const ProgramResult r = run_demo({}, dir.path());
  // An exit status keeps only the low byte of the code: 0x1C004B & 0xFF is 0x4B, or 75. The whole
  // code shows up in the log, split into status 0x004b and function 0x001c.
  EXPECT_EQ(r.exit_status, 0x1C004B & 0xFF);
  // Anchored at both ends, so any extra output fails the test. The repeated group stands for the
  // optional rows of pixdemo's kOptions, and its second class includes < and > because two keys
  // are written <prefix> and <flag>. A new option whose name or key uses other characters, a digit
  // for instance, needs a wider class.
  const std::string expected(
      "^Usage: pixdemo\n"
      "       -n <input_namelist_fname> \\(Optional\\)\n"
      "       -o Output_Name \\(Required\\)\n"
      "(       -[a-z_]+ [A-Za-z_<>]+ \\(Optional\\)\n)+"
      "       -d \\(Optional\\)\n       -v \\(Optional\\)\n       -vv \\(Optional\\)\n" +
      closing_lines_pattern("Program : Status Message: 0x004b\n"
                            "USAGE_REQUESTED from Function 0x001c: NAMELIST\n") +
      "$");
  EXPECT_TRUE(pixcore_test::regex_found(r.output, expected)) << r.output;
}

TEST_F(PixcoreDemoRun, NamelistSectionThenCommandLine) {
  const std::string log = dir.file("run.log");
  // Flux_Fraction is given twice, 0.5 in the namelist and 0.25 by -f, and the command line must
  // win. Max_Sources = 4 comes from the namelist alone, which shows that the two sources are
  // merged value by value.
  const ProgramResult r =
      run_demo({"-n", namelist(), "-f", "0.25", "-log", log, "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // With -log the echo and the closing lines go to the file, and nothing at all may reach the
  // program's output.
  EXPECT_EQ(r.output, "");
  const std::string text = skyweave::synth::read_text_file(log);
  const std::string expected(
      "^ Output_Name = out\\.fits\n"
      " Flux_Fraction = 0\\.25\n"
      " Max_Sources = 4\n"
      " Log_Filename = " +
      log + "\n" +
      closing_lines_pattern("Ran pixdemo Program : Status Message: 0x0000\n"
                            "Normal exit from Function 0x0000: PROGRAM_MAIN\n") +
      "$");
  EXPECT_TRUE(pixcore_test::regex_found(text, expected)) << text;
}

TEST_F(PixcoreDemoRun, PrefixedSectionWithoutUnknownArgumentWarning) {
  // The prefix is put before the program's section name, so T2 and PIXDEMO select the section
  // T2PIXDEMO.
  const ProgramResult r =
      run_demo({"-namelist_prefix", "T2", "-n", namelist(), "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_FALSE(contains(r.output, "is not known")) << r.output;
  EXPECT_TRUE(contains(r.output, " Output_Name = t2.fits\n")) << r.output;
  // T2PIXDEMO has no Flux_Fraction. An echo of it would mean that the reader had fallen back to
  // the plain PIXDEMO section.
  EXPECT_FALSE(contains(r.output, "Flux_Fraction")) << r.output;
}

TEST_F(PixcoreDemoRun, UnknownOptionsAreWarnedAbout) {
  // The check looks at each word that begins with a minus sign, wherever it stands. -m12 and -mv3
  // pass as m or mv followed by digits only, -m1x fails at its x, and -5 is reported although it
  // follows -max, where a value would stand.
  const ProgramResult r = run_demo(
      {"-o", "x.fits", "-bogus", "-m12", "-mv3", "-m1x", "-max", "-5", "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "argument on the command line \"-bogus\" is not known\n"));
  EXPECT_TRUE(contains(r.output, "argument on the command line \"-m1x\" is not known\n"));
  EXPECT_TRUE(contains(r.output, "argument on the command line \"-5\" is not known\n"));
  EXPECT_FALSE(contains(r.output, "\"-m12\"")) << r.output;
  EXPECT_FALSE(contains(r.output, "\"-mv3\"")) << r.output;
  // The echo lists only parameters that have a value, so a missing Max_Sources line shows that -5
  // was not taken as one.
  EXPECT_FALSE(contains(r.output, "Max_Sources")) << "-max -5 must not set the value";
}

// One failing run. The text in printed is searched for literally, while status_lines becomes part
// of a regular expression; code is the full code, of which the exit status shows the low byte.
struct FailureRow {
  const char* what;
  std::vector<std::string> args;
  std::string printed;
  uint32_t code;
  std::string status_lines;
};

TEST_F(PixcoreDemoRun, RunEndingErrorsExitWithTheirCodes) {
  const std::string lower = dir.file("lower.nl");
  // The section name is in lower case on purpose: section names are matched by case, so the tool,
  // which looks for PIXDEMO, finds no section to read.
  write_text_file(lower, class_namelist("pixdemo", {{"Output_Name", "x.fits"}}));
  const std::string missing = dir.file("missing.lst");
  // The "empty namelist" row passes a directory, which opens but yields no text, and so ends with
  // READ_FAILED instead of OPEN_FAILED. The "list file" row gives -o because a missing required
  // name would end the run before the list is opened; the "required name" row leaves it out for
  // just that reason.
  const std::vector<FailureRow> rows = {
      {"section case",
       {"-n", lower},
       "ERROR: PIXDEMO: couldn't read namelist  in " + lower + "\n",
       0x1C0047,
       "Program : Status Message: 0x0047\nREAD_FAILED from Function 0x001c: NAMELIST\n"},
      {"namelist file",
       {"-n", missing},
       "ERROR: PIXDEMO: NameList: XXXXX Error opening file  in " + missing + "\n",
       0x1C0046,
       "Program : Status Message: 0x0046\nOPEN_FAILED from Function 0x001c: NAMELIST\n"},
      {"empty namelist",
       {"-n", dir.path()},
       "ERROR: PIXDEMO: NameList: Could not read from file  in " + dir.path() + "\n",
       0x1C0047,
       "Program : Status Message: 0x0047\nREAD_FAILED from Function 0x001c: NAMELIST\n"},
      {"list file",
       {"-o", "x.fits", "-l", missing},
       "ERROR: PIXDEMO: couldn't open input file  " + missing + " in " + missing + "\n",
       0xB0046,
       "Program : Status Message: 0x0046\nOPEN_FAILED from Function 0x000b: FILE_ACCESS\n"},
      {"required name",
       {"-f", "0.3"},
       "ERROR: PIXDEMO: missing input filename  in Output_Name\n",
       0x250057,
       "Program : Status Message: 0x0057\nINPUT_FILENAME_MISSING from Function 0x0025: "
       "OBJECT_PARSE\n"},
  };
  for (const auto& row : rows) {
    // The rows are const, so the -anc pair is added to a copy.
    std::vector<std::string> args = row.args;
    args.insert(args.end(), {"-anc", kAncillary});
    const ProgramResult r = run_demo(args);
    // 0x1C0046 and 0xB0046 both exit with 0x46, or 70. Only the printed text and the function in
    // the closing lines tell a namelist that did not open from a list file that did not.
    EXPECT_EQ(r.exit_status, static_cast<int>(row.code & 0xFF)) << row.what << "\n" << r.output;
    EXPECT_TRUE(contains(r.output, row.printed)) << row.what << "\n" << r.output;
    // There is no ^ here because the error report and other messages come before the closing
    // lines; the $ still requires that nothing follows them.
    EXPECT_TRUE(pixcore_test::regex_found(r.output, closing_lines_pattern(row.status_lines) + "$"))
        << row.what << "\n"
        << r.output;
  }
}

TEST_F(PixcoreDemoRun, CfitsioFailureIsReportedInTheLog) {
  const std::string log = dir.file("fits.log");
  const std::string fits = dir.file("absent.fits");
  const ProgramResult r =
      run_demo({"-o", "x.fits", "-fits", fits, "-log", log, "-anc", kAncillary});
  // 104 is CFITSIO's own FILE_NOT_OPENED status, 0x68 in the closing lines. It fits in one byte
  // and so reaches the exit status unchanged.
  EXPECT_EQ(r.exit_status, 104);
  // The error goes to standard output even though a log file is named. The first line appears
  // because the run has arguments but no -n.
  EXPECT_EQ(r.output,
            "PIXDEMO: Information only: Namelist not specified.\n"
            "ERROR: PIXDEMO: couldn't open FITS file   in " +
                fits + "\n");
  const std::string text = skyweave::synth::read_text_file(log);
  // The echo comes first and the closing lines last, both matched exactly; the group between them
  // accepts any number of lines, so the wording of CFITSIO's report is left to the two checks
  // below.
  const std::string expected(
      "^ Output_Name = x\\.fits\n"
      " Fits_Filename = " +
      fits +
      "\n"
      " Log_Filename = " +
      log +
      "\n"
      "(.*\n)*"  // CFITSIO's own report
      + closing_lines_pattern("Program : Status Message: 0x0068\n"
                              "CFITSIO_FILE_NOT_OPENED from Function 0x001e: FITSIMAGE_IO\n") +
      "$");
  EXPECT_TRUE(pixcore_test::regex_found(text, expected)) << text;
  EXPECT_TRUE(contains(text, "104")) << "CFITSIO's report names its status";
  EXPECT_TRUE(contains(text, "could not open the named file")) << text;
}

TEST_F(PixcoreDemoRun, MissingTableIsLoggedButTheRunStillSucceeds) {
  // Neither -anc nor a copied table: the fixture's directory is empty, so the lookup of
  // ./errorcodes.h must fail.
  const ProgramResult r = run_demo({"-o", "x.fits"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "pixdemo log_writer: Could not open ./errorcodes.h\n"))
      << r.output;
  // The codes are still zero, but the function is given as LOG_WRITER, where a run that finds the
  // table prints PROGRAM_MAIN.
  EXPECT_TRUE(contains(r.output,
                       "Ran pixdemo Program : Status Message: 0x0000\n"
                       "Normal exit from Function 0x0000: LOG_WRITER\n"))
      << r.output;
}

TEST_F(PixcoreDemoRun, AncillaryDirectoryFromAnEnvironmentVariable) {
  // Set in the test process and inherited by the tool. The value stays set for later tests in the
  // same process, hence a name that belongs to this test.
  setenv("PIXDEMO_TEST_ANC", kAncillary.c_str(), 1);
  const ProgramResult r = run_demo({"-o", "x.fits", "-anc", "$PIXDEMO_TEST_ANC"}, dir.path());
  EXPECT_EQ(r.exit_status, 0) << r.output;
  // The working directory holds no table, so the name PROGRAM_MAIN can only come from the
  // directory that the variable names.
  EXPECT_TRUE(contains(r.output, "Normal exit from Function 0x0000: PROGRAM_MAIN\n")) << r.output;
}

TEST_F(PixcoreDemoRun, ListFileWithoutFinalNewlineKeepsItsLastLine) {
  const std::string list = dir.file("frames.lst");
  // The false leaves c.fits without a newline. Counting newlines alone would give 2, and the loop
  // in read_list, which runs up to the count, would never reach the last name.
  skyweave::synth::write_list_file(list, {"a.fits", "b.fits", "c.fits"}, false);
  const ProgramResult r = run_demo({"-o", "x.fits", "-l", list, "-v", "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  EXPECT_TRUE(contains(r.output, "PIXDEMO: list lines 3 in " + list + "\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "PIXDEMO: list entry c.fits\n")) << r.output;
  EXPECT_TRUE(contains(r.output, "Decoding messages...\n"));
  EXPECT_TRUE(contains(r.output, "pixdemo: Log Writer finished.\n"));
}

TEST_F(PixcoreDemoRun, LogFileThatCannotBeOpenedFallsBackToStdout) {
  // A path through directories that do not exist fails for every user, whereas a write-protected
  // one would still open for root.
  const std::string bad = dir.file("no/such/dir/run.log");
  const ProgramResult r = run_demo({"-o", "x.fits", "-log", bad, "-anc", kAncillary});
  EXPECT_EQ(r.exit_status, 0);
  EXPECT_TRUE(contains(
      r.output, "Log_Filename log couldn't open logout output file " + bad + ", using stdout\n"))
      << r.output;
  EXPECT_TRUE(contains(r.output, "Ran pixdemo Program")) << r.output;
}

// A value given for a numeric cell, by the command line (option and word)
// or by the namelist (key and value word).
struct GivenValue {
  std::string option;  // empty: given in the namelist under `key`
  // Needed in both cases: the tests write the key into a namelist file even when the value is
  // given by option, and use it in their failure messages.
  std::string key;
  std::string text;
};

// With an option the namelist file is not named at all, so the value has a single source. Callers
// add -o themselves, since that form would otherwise lack the required Output_Name.
std::vector<std::string> run_args(const GivenValue& v, const std::string& namelist) {
  if (v.option.empty()) return {"-n", namelist};
  return {"-" + v.option, v.text};
}

TEST_F(PixcoreDemoRun, ValuesThatDoNotReadAsTheCellsTypeEndTheRun) {
  struct Row {
    GivenValue given;
    std::string message;  // the report before the quoted text
  };
  // Two kinds of failure: no number at the start of the text (abc, x12, a lone dot, empty text)
  // and a number too large for the type. 40000 and -40000 lie outside a short's -32768 to 32767,
  // 99999999999 is above the largest 32-bit int, 2147483647, and 1e999 is beyond a double's limit
  // of about 1.8e308.
  const std::vector<Row> rows = {
      {{"f", "Flux_Fraction", "abc"}, "couldn't read a double from the value of Flux_Fraction"},
      {{"f", "Flux_Fraction", "1e999"},
       "the value of Flux_Fraction lies outside the range of a double"},
      {{"max", "Max_Sources", "xyz"}, "couldn't read an int from the value of Max_Sources"},
      {{"max", "Max_Sources", "x12"}, "couldn't read an int from the value of Max_Sources"},
      {{"max", "Max_Sources", ""}, "couldn't read an int from the value of Max_Sources"},
      {{"max", "Max_Sources", "99999999999"},
       "the value of Max_Sources lies outside the range of an int"},
      {{"edge", "Edge_Width", "40000"},
       "the value of Edge_Width lies outside the range of a short"},
      {{"edge", "Edge_Width", "."}, "couldn't read a short from the value of Edge_Width"},
      {{"", "Flux_Fraction", "''"}, "couldn't read a double from the value of Flux_Fraction"},
      {{"", "Max_Sources", "abc"}, "couldn't read an int from the value of Max_Sources"},
      {{"", "Edge_Width", "-40000"}, "the value of Edge_Width lies outside the range of a short"},
  };
  for (const Row& row : rows) {
    // A new directory for each row, so that the listing at the end holds the files of this run
    // only.
    const TempDir run;
    const std::string namelist = run.file("run.nl");
    write_text_file(namelist, class_namelist("PIXDEMO", {{"Output_Name", "x"},
                                                         {row.given.key, row.given.text}}));
    const std::string log = run.file("run.log"), table = run.file("out.tbl");
    std::vector<std::string> args = run_args(row.given, namelist);
    args.insert(args.end(), {"-o", "x", "-t", table, "-log", log, "-anc", kAncillary});
    const ProgramResult r = run_demo(args);
    // The namelist quotes an empty text; the report shows what was read.
    const std::string shown = row.given.text == "''" ? "" : row.given.text;
    const std::string what = row.given.key + " = [" + row.given.text + "]";
    // 0x49, or 73, is the low byte of the code that the log shows as status 0x0049 from function
    // 0x0026.
    EXPECT_EQ(r.exit_status, 0x49) << what << "\n" << r.output;
    EXPECT_TRUE(contains(r.output, "ERROR: PIXDEMO: " + row.message + " '" + shown + "'\n"))
        << what << "\n"
        << r.output;
    EXPECT_TRUE(contains(skyweave::synth::read_text_file(log),
                         "Program : Status Message: 0x0049\n"
                         "VALUE_OUT_OF_RANGE from Function 0x0026: PARAMETER_PARSE\n"))
        << what;
    // The table was asked for with -t, yet out.tbl must not exist: values are parsed before the
    // outputs are created, so a bad one leaves no partial file behind.
    EXPECT_EQ(pixcore_test::files_in(run.path()), (std::set<std::string>{"run.nl", "run.log"}))
        << what;
  }
}

TEST_F(PixcoreDemoRun, ValuesWithALeadingNumberReadAsBefore) {
  struct Row {
    GivenValue given;
    std::string echo;  // the line of the table's header
  };
  // Reading stops at the first character that cannot belong to the number. 1.0D-05 therefore gives
  // 1.0, as D starts no exponent, while 2.5e-3xyz gives 0.0025. 32767 and -32768 are the ends of a
  // short's range and must be accepted. The header prints a double with six decimals and a short
  // as \int.
  const std::vector<Row> rows = {
      {{"f", "Flux_Fraction", "1.0D-05"}, "\\float Flux_Fraction = 1.000000\n"},
      {{"f", "Flux_Fraction", " 2.5e-3xyz"}, "\\float Flux_Fraction = 0.002500\n"},
      {{"", "Flux_Fraction", "'0.75'"}, "\\float Flux_Fraction = 0.750000\n"},
      {{"max", "Max_Sources", "12 /comment"}, "\\int Max_Sources = 12\n"},
      {{"", "Max_Sources", "12 /comment"}, "\\int Max_Sources = 12\n"},
      {{"edge", "Edge_Width", "32767"}, "\\int Edge_Width = 32767\n"},
      {{"", "Edge_Width", "-32768"}, "\\int Edge_Width = -32768\n"},
      {{"edge", "Edge_Width", "7x"}, "\\int Edge_Width = 7\n"},
  };
  for (const Row& row : rows) {
    const TempDir run;
    const std::string namelist = run.file("run.nl");
    write_text_file(namelist, class_namelist("PIXDEMO", {{"Output_Name", "x"},
                                                         {row.given.key, row.given.text}}));
    const std::string table = run.file("out.tbl");
    std::vector<std::string> args = run_args(row.given, namelist);
    // The table is requested because its header repeats the parsed values, which makes them
    // visible from outside the program.
    args.insert(args.end(), {"-o", "x", "-t", table, "-anc", kAncillary});
    const ProgramResult r = run_demo(args);
    const std::string what = row.given.key + " = [" + row.given.text + "]";
    EXPECT_EQ(r.exit_status, 0) << what << "\n" << r.output;
    EXPECT_TRUE(contains(skyweave::synth::read_text_file(table), row.echo)) << what;
  }
}

}  // namespace
