// Whole runs of the aimtune binary: usage, parameters, options, the run log,
// the QA file and the exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "pointing/aimtune/tests/aimtune_fixture.h"
#include "synth/fits_frames.h"
#include "synth/text_files.h"

namespace {

using aimtune_test::RunDir;

// Runs the aimtune program inside a RunDir work folder and compares its exit status, printed text,
// run.log and leftover files with what is expected. Most runs start from this argument list, a
// complete relative-mode command line that succeeds by itself, and good_with appends the options a
// case needs. Table rows each get a RunDir of their own, while the tests that make several runs
// share one folder, so the order of their steps matters. The absolute-mode cases also build a GRF
// table and an absolute source list before the run.
const std::vector<std::string> kGood = {"-f1", "images.lst", "-f2", "tables.lst",
                                        "-a",  "codes",      "-l",  "run.log"};

// Puts the extra arguments after the eight of kGood, so good_with({"-qa"}) gives nine with "-qa"
// last. An option whose value is missing on purpose, such as a bare "-sr", therefore really ends
// the command line.
std::vector<std::string> good_with(std::vector<std::string> more) {
  std::vector<std::string> args = kGood;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// One run and what it must leave behind. Trailing members that a row leaves out keep their
// defaults, which is how nearly all rows get the standard code file.
struct RunRow {
  const char* what;
  std::vector<std::string> args;
  std::string namelist;  // written to aimtune.nl when not empty
  // The status equals the message code that the log prints in hex: 78 is 0x4e, 71 is 0x47.
  int exit_status;
  // Each text may appear anywhere, in any order. A row that lists two complaints shows that
  // checking goes on after the first error.
  std::vector<std::string> printed;      // in standard output
  std::vector<std::string> not_printed;  // not in standard output
  std::vector<std::string> logged;       // in run.log
  // True in the rows that fail and in the -qa row; a plain successful run must leave no QA file.
  bool qa_file_left;
  // Text of the message-code file for the run. One row replaces it with a message entry followed
  // by a function entry, where T_ARGS is 0x250000: the function number 0x25 sits above the low 16
  // bits, and the log shows it as 0x0025.
  std::string code_file = aimtune_test::kCodeFile;
};

// Each row is a separate run with its own folder. The checks are EXPECT ones, so a failing row
// does not stop the rows after it.
TEST(AimtuneRun, RunsEndWithTheirCodeMessagesAndLog) {
  // Expanding this variable gives 300 characters, over the limit of 255. The expected message
  // shows a "!" in front of the name, as the echoed output table name has in the verbose test. The
  // variable must be set before the rows run, and it stays set for the rest of the test process.
  setenv("AIMTUNE_TEST_LONG", std::string(300, 'p').c_str(), 1);
  // The row with "$NOPE/images.lst" expects the name to stay unexpanded, which would fail if the
  // caller's environment happened to define NOPE.
  unsetenv("NOPE");
  // The rows also fix which source of a value wins. With Max_Search_Radius = 3.0 in the namelist
  // and -sr 2.5 on the command line, the log must show 2.500000, while Max_Flux_Diff = 7 has no
  // option against it and stays 7.000000. A row that needs the namelist must both fill the text
  // and pass -n aimtune.nl.
  const std::vector<RunRow> rows = {
      {"success",
       kGood,
       "",
       0,
       {},
       {"PTG_log_writer"},
       {"Program aimtune, Version 6.7\n", "Input image list file = images.lst\n",
        "Performed RELATIVE pointing refinement computation.\n"
        "Program aimtune: Status Message: 0x0000\nNormal exit from Function 0x0000: T_MAIN\n",
        "Processing time: ", "Current date/time: ",
        "Program aimtune, version 6.7, terminated successfully.\n"},
       false},
      {"range and missing input",
       {"-f1", "images.lst", "-sr", "4000", "-a", "codes", "-l", "run.log"},
       "",
       78,
       {"aimtune_parse_args: Missing input table list filename (-f2 <fname>).\n",
        "aimtune_parse_args: Input Search Radius is not within 0-3600 arcsec (-sr <value>).\n"},
       {},
       {"Program aimtune: Status Message: 0x004e\nT_RANGE from Function 0x0025: T_ARGS\n",
        "terminated with errors.\n"},
       true},
      {"GRF table without absolute list",
       good_with({"-f3", "grf.tbl"}),
       "",
       64,
       {"aimtune_parse_args: Missing input absolute RA, DEC source list filename (-f4 <fname>). "
        "Must co-exist with Fiducial_Frame_Table.\n"},
       {},
       {"T_MISSING from Function 0x0025: T_ARGS\n"},
       true},
      {"option over namelist",
       good_with({"-n", "aimtune.nl", "-sr", "2.5"}),
       "&AIMTUNEIN\n Max_Search_Radius = 3.0,\n Max_Flux_Diff = 7,\n&END\n",
       0,
       {},
       {},
       {"Namelist File  = aimtune.nl\n", "Input Search Radius (arcsec) = 2.500000\n",
        "frame-to-frame source matching (percent) = 7.000000\n"},
       false},
      {"unquoted namelist text loses its first character",
       {"-n", "aimtune.nl", "-a", "codes", "-l", "run.log"},
       "&AIMTUNEIN\n FITS_Image_List_Filename = ximages.lst,\n"
       " Source_Table_List_Filename = 'tables.lst',\n Data_Out_Filename = 'out.tbl',\n&END\n",
       0,
       {},
       {},
       {"Input image list file = images.lst\n", "Input table list file = tables.lst\n",
        "Output Table file (refined positions) = out.tbl\n"},
       false},
      {"-v twice is off; -vv alone",
       good_with({"-v", "-v", "-vv"}),
       "",
       0,
       {},
       {"aimtune_parse_args: Program aimtune"},
       {"Verbose flag = 0\nSuper-verbose flag = 1\n"},
       false},
      {"unknown option and stray word",
       good_with({"-z", "stray"}),
       "",
       0,
       {"aimtune_parse_args: unknown argument\n",
        "aimtune_parse_args: Command line syntax error:\n   Previous argument = -z\n"
        "   Current argument = stray\n"},
       {},
       {"terminated successfully.\n"},
       false},
      {"-qa keeps the QA file",
       good_with({"-qa"}),
       "",
       0,
       {},
       {},
       {"QA flag = 1\nQA log file = \"QAlogfile.txt\"\n"},
       true},
      {"function entries after the message entries",
       {"-f1", "images.lst", "-f2", "tables.lst", "-sr", "-1", "-a", "codes", "-l", "run.log"},
       "",
       78,
       {"*** PTG_log_writer: Error in decoding error message.\n"},
       {},
       {"Unknown error from Function 0x0025: T_ARGS\n"},
       true,
       "#define T_RANGE 0x4E\n#define T_ARGS 0x250000\n"},
      {"unset variable keeps its name",
       {"-f1", "$NOPE/images.lst", "-f2", "tables.lst", "-a", "codes", "-l", "run.log"},
       "",
       70,
       {"aimtune_read_data: Image-data list file could not be opened.\n"},
       {},
       {"Input image list file = $NOPE/images.lst\n",
        "T_NOT_OPENED from Function 0x0014: T_READ\n"},
       true},
      {"expanded path too long",
       good_with({"-ot", "$AIMTUNE_TEST_LONG"}),
       "",
       78,
       {"aimtune_expand_envvar: name longer than 255 characters: !" + std::string(300, 'p')},
       {},
       {"T_RANGE from Function 0x0025: T_ARGS\n"},
       true},
      {"option value too long",
       good_with({"-fr", std::string(256, 'r')}),
       "",
       78,
       {"aimtune_parse_args: name longer than 255 characters: " + std::string(256, 'r') + "\n"},
       {},
       {},
       true},
      {"namelist that cannot be opened; the options are still read",
       good_with({"-n", "none.nl", "-m", "0"}),
       "",
       70,
       {"aimtune_parse_namelist: Error opening file none.nl\n",
        "Max. number of sources to use from each image must be > 0!"},
       {},
       {"T_NOT_OPENED from Function 0x001c: T_NAMELIST\n"},
       true},
      {"namelist without the section",
       good_with({"-n", "aimtune.nl"}),
       "&OTHER\n Max_Search_Radius = 3.0,\n&END\n",
       71,
       {},
       {},
       {"Program aimtune: Status Message: 0x0047\n"},
       true},
      {"Use_Only_Absolutes tested only in absolute mode; flags out of range",
       good_with({"-c", "2", "-t", "2", "-b", "-1", "-e", "3", "-g", "0"}),
       "",
       78,
       {"Read_xy_Extractions flag must be either 0 (no) or 1 (yes) (-t <value>).",
        "Use_Apriori_Unc flag must be either 0 (no) or 1 (yes) (-b <value>).",
        "Only_Refine_XY_Translations flag must be either 0 (no) or 1 (yes) (-e <value>).",
        "must be > 0!  (-g <value>)."},
       {"Use_Only_Absolutes flag must"},
       {},
       true},
      {"values that are no numbers fail their range",
       good_with({"-sd", "nan", "-sb", "0"}),
       "",
       78,
       {"(-sd <value>).", "Input absolute flux scale factor is not > 0 (-sb <value>)."},
       {},
       {},
       true},
      {"a missing value changes nothing",
       good_with({"-sr"}),
       "",
       0,
       {"aimtune_parse_args: -s <search parameters> missing argument\n"},
       {},
       {"Input Search Radius (arcsec) = 5.000000\n"},
       false},
  };
  for (const auto& row : rows) {
    // Adds the row's description to a failure message, since all rows fail at the same source
    // lines.
    SCOPED_TRACE(row.what);
    // Built inside the loop so that rows do not share files. The program appends to an existing
    // run.log, so in a shared folder the text of an earlier row could satisfy a later one, and a
    // leftover QA file would upset the last check.
    RunDir dir(row.code_file);
    if (!row.namelist.empty()) {
      skyweave::synth::write_text_file(dir.file("aimtune.nl"), row.namelist);
    }
    // The namelist has to be written before this call, and the log and QA file can be judged only
    // after it.
    const auto result = dir.run(row.args);
    EXPECT_EQ(result.exit_status, row.exit_status) << result.output;
    for (const auto& text : row.printed)
      EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    // An empty text here would make the row fail, because find matches it at position 0.
    for (const auto& text : row.not_printed)
      EXPECT_EQ(result.output.find(text), std::string::npos) << text;
    const std::string log = dir.log();
    for (const auto& text : row.logged)
      EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    // Compares both ways: a missing QA file fails a row that expects one, and a leftover file
    // fails a row that does not.
    EXPECT_EQ(dir.exists("QAlogfile.txt"), row.qa_file_left);
  }
}

// Without the file in the -a folder the suite's own message-code file
// names the codes; a program with no suite folder beside it finds none.
TEST(AimtuneRun, CodesAreNamedFromTheSuiteFolderWhenTheNamedOneLacksThem) {
  // Unlike RunRow, this has no namelist, code file or QA fields; it adds the choice of which copy
  // of the program runs.
  struct Row {
    const char* what;
    std::vector<std::string> args;
    bool lone_copy;  // a copy of the program with no suite folder beside it
    int exit_status;
    std::vector<std::string> printed;
    std::vector<std::string> logged;
  };
  std::string build_bin = skyweave::testing::program_path("aimtune");
  // Cuts the program name off, so "/x/bin/aimtune" becomes "/x/bin", and the expected code file is
  // then "/x/bin/../ancillary/aimtune_errcodes.h". The path must contain a slash: without one,
  // rfind gives npos and erase throws std::out_of_range.
  build_bin.erase(build_bin.rfind('/'));
  // The names tell which code file was read: the suite's file gives AIMTUNE_MAIN where the
  // fixture's gives T_MAIN. In the last row the logged status is 0xefff but the exit status is
  // 255, because a process status keeps just the low eight bits: 0xefff & 0xff = 0xff.
  const std::vector<Row> rows = {
      {"no -a",
       {"-f1", "images.lst", "-f2", "tables.lst", "-l", "run.log", "-v"},
       false,
       0,
       {"Message-code file = " + build_bin + "/../ancillary/aimtune_errcodes.h\n"},
       {"Program aimtune: Status Message: 0x0000\nNormal exit from Function 0x0000: AIMTUNE_MAIN\n",
        "terminated successfully.\n"}},
      {"-a without the file, a failing run",
       {"-f1", "images.lst", "-sr", "4000", "-a", "nowhere", "-l", "run.log"},
       false,
       78,
       {},
       {"Program aimtune: Status Message: 0x004e\n"
        "OUT_OF_RANGE from Function 0x0025: AIMTUNE_PARSE_ARGS\n"}},
      {"file found nowhere",
       {"-f1", "images.lst", "-f2", "tables.lst", "-a", "nowhere", "-l", "run.log"},
       true,
       255,
       {"*** PTG_log_writer: Could not open aimtune_errcodes.h\n"},
       {"Program aimtune: Status Message: 0xefff\n"
        "ERRCODE_FILE_NOT_FOUND from Function 0x0000: LOG_WRITER\n",
        "terminated with errors.\n"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RunDir dir("");
    // The copy is placed in the row's own folder, so the RunDir must exist first. The other rows
    // pass the plain program name.
    const std::string program =
        row.lone_copy ? skyweave::testing::copy_program("aimtune", dir.path()) : "aimtune";
    const auto result = dir.run(row.args, program);
    EXPECT_EQ(result.exit_status, row.exit_status) << result.output;
    for (const auto& text : row.printed) {
      EXPECT_NE(result.output.find(text), std::string::npos) << text << "\n" << result.output;
    }
    const std::string log = dir.log();
    for (const auto& text : row.logged) {
      EXPECT_NE(log.find(text), std::string::npos) << text << "\n" << log;
    }
  }
}

TEST(AimtuneRun, NoArgumentsPrintTheUsageOnly) {
  RunDir dir;
  // An empty argument list is a case of its own with status 75, not a run that reports its
  // required options one by one.
  const auto result = dir.run({});
  EXPECT_EQ(result.exit_status, 75);
  const std::string head =
      "\nProgram aimtune, Version 6.7\n\nUsage: aimtune\n"
      " -n  <inp_namelist_fname>        (Optional)\n"
      " -f1 <inp_image_list_fname>      (Required)\n";
  const std::string tail =
      " -e  <Only_Refine_XY_Translations>(Optional, Only refine orthogonal\n"
      "                                   translations; 1=yes, 0=no; Default=0)\n";
  const std::string end = " -v  (verbose output)\n -vv (superverbose output)\n\n";
  // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
  // test: nothing may be printed before the usage.
  EXPECT_EQ(result.output.rfind(head, 0), 0u) << result.output;
  EXPECT_NE(result.output.find(tail), std::string::npos);
  // Must stop the test when it fails. With shorter output the unsigned subtraction below would
  // wrap round and substr would throw.
  ASSERT_GE(result.output.size(), end.size());
  // Pins the end of the output, so nothing may follow the usage text.
  EXPECT_EQ(result.output.substr(result.output.size() - end.size()), end);
  EXPECT_EQ(result.output.find("terminated"), std::string::npos);
  // This run ends with a non-zero status yet leaves no QA file, unlike the failing rows of the run
  // table.
  EXPECT_FALSE(dir.exists("QAlogfile.txt"));
}

// Starts from a log that already has text, then runs twice in the same folder: the old text must
// stay first and both runs must be recorded after it.
TEST(AimtuneRun, AnExistingLogGetsASecondLogAppended) {
  RunDir dir;
  skyweave::synth::write_text_file(dir.file("run.log"), "earlier\n");
  for (int run = 0; run < 2; ++run) EXPECT_EQ(dir.run(kGood).exit_status, 0);
  const std::string log = dir.log();
  // Prefix test: the first log must begin directly after the old line, with nothing lost or put
  // between them.
  EXPECT_EQ(log.rfind("earlier\nProgram aimtune, Version 6.7\n", 0), 0u);
  const std::string done = "terminated successfully.\n";
  const std::size_t first = log.find(done);
  // Stops here when there is no match, because npos + 1 wraps to 0 and the next search would start
  // from the beginning again.
  ASSERT_NE(first, std::string::npos);
  // Searching from one character past the first match means that only a second closing line can
  // satisfy this.
  EXPECT_NE(log.find(done, first + 1), std::string::npos);
}

// The expected texts mix values given as options, such as 2.5 for the search radius, with values
// that no option set, such as 5.000000 percent and 100 sources, so the echo covers both.
TEST(AimtuneRun, VerboseEchoesParametersAndNamesTheCodeFile) {
  RunDir dir;
  const auto result = dir.run(good_with({"-v", "-sr", "2.5", "-o", "out.tbl"}));
  EXPECT_EQ(result.exit_status, 0);
  for (const std::string text :
       {"aimtune_parse_args: Input Search Radius (arcsec) = 2.500000\n",
        "aimtune_parse_args: Input Max Flux Difference for frame-to-frame matching (percent) = "
        "5.000000\n",
        "aimtune_parse_args: Max. number of sources to use from each image = 100\n",
        "aimtune_parse_args: Output table of refined pointings = !out.tbl\n",
        "aimtune_parse_args: Ancilllary File Pathname = codes\n",
        "aimtune_read_data: image file 2 =  b.fits\n", "Decoding messages...\n",
        "Message-code file = codes/aimtune_errcodes.h\n", "aimtune_exit: Memory Deallocated.\n"}) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text << result.output;
  }
  // No absolute list is given, so this is a relative run and the flag, which matters only in
  // absolute mode, must not be echoed.
  EXPECT_EQ(result.output.find("Use_Only_Absolutes"), std::string::npos);
}

}  // namespace

namespace {

// GRF tables of the frame "a.fits" (64 pixels of 1" at 150, 2) in the
// layouts that are read by name and by position.
std::string grf_table(const std::vector<std::string>& keyword_lines) {
  // Writes the keyword lines first, in the order given, then a one-column table with a single row.
  // The order counts because some layouts are read by line position.
  std::string text;
  for (const auto& line : keyword_lines) text += line + "\n";
  return text + "|a  |\n|int|\n 1  \n";
}

// The order is the one the positional layout needs, so do not sort or regroup these lines. The
// numbers describe the frame: CRPIX 32.5 is the middle of 64 pixels, (64 + 1) / 2, and CDELT
// 0.000277777777778 degrees is 1/3600, one arcsecond.
const std::vector<std::string> kGrfValues = {"\\real CRVAL1 = 150.0",
                                             "\\real CRVAL2 = 2.0",
                                             "\\real CRPIX1 = 32.5",
                                             "\\real CRPIX2 = 32.5",
                                             "\\real CROTA2 = 0.0",
                                             "\\real CDELT1 = -0.000277777777778",
                                             "\\real CDELT2 = 0.000277777777778",
                                             "\\int NAXIS1 = 64",
                                             "\\int NAXIS2 = 64"};

// Takes copies, so kGrfValues stays unchanged. Two head lines and the nine values give eleven
// lines, with the values at positions 2 to 10 counted from 0.
std::vector<std::string> grf_lines(std::vector<std::string> head, std::vector<std::string> body) {
  head.insert(head.end(), body.begin(), body.end());
  return head;
}

// Replaces each keyword name with K and its line index, keeping type and value: "\\real CRVAL1 =
// 150.0" at index 0 becomes "\\real K0 = 150.0". No known name is left, so the values can be found
// only by position.
std::vector<std::string> renamed(std::vector<std::string> lines) {
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::size_t at = lines[k].find(' ');
    // The name lies between the first and second space. A line without a second space makes substr
    // throw, so every keyword line needs the form "type name = value".
    lines[k] = lines[k].substr(0, at) + " K" + std::to_string(k) +
               lines[k].substr(lines[k].find(' ', at + 1));
  }
  return lines;
}

// One GRF layout and one placing of the absolute list, with the status and a printed text they
// must lead to.
struct AbsoluteRow {
  const char* what;
  std::vector<std::string> grf;
  double shift;  // of the absolute list [deg]
  int exit_status;
  std::string printed;
};

TEST(AimtuneRun, AbsoluteModeGrfLayoutsAndAbsoluteMatches) {
  // Has just nine lines and no head. It still works because the names are present; the limit of
  // eleven lines shows up in the row that has six lines and no known names.
  std::vector<std::string> reversed(kGrfValues.rbegin(), kGrfValues.rend());
  // The positional row expects fiducial_naxis2, which is on the last of its eleven lines. The
  // short row has one head line and five values, six in all, and must end with 0x57.
  const std::vector<AbsoluteRow> rows = {
      {"names at lines 2 to 10", grf_lines({"\\char A = x", "\\char B = y"}, kGrfValues), 0, 0,
       "aimtune_fiducial_img_setup: fiducial_crpix1=32.500000\n"},
      {"PROJTYPE at line 2",
       grf_lines({"\\char A = x", "\\char B = y", "\\char PROJTYPE = TAN"}, kGrfValues), 0, 0,
       "aimtune_fiducial_img_setup: fiducial_crpix1=32.500000\n"},
      {"names in another order", reversed, 0, 0,
       "aimtune_fiducial_img_setup: fiducial_crpix1=32.500000\n"},
      {"other names, by position", grf_lines({"\\char A = x", "\\char B = y"}, renamed(kGrfValues)),
       0, 0, "aimtune_fiducial_img_setup: fiducial_naxis2=64\n"},
      {"six positional lines",
       renamed(grf_lines({"\\char A = x"}, {kGrfValues.begin(), kGrfValues.begin() + 5})), 0, 0x57,
       "aimtune_read_fiducial_table: GRF table grf.tbl has fewer than 11 keyword lines\n"},
      {"absolute list of another field", grf_lines({"\\char A = x", "\\char B = y"}, kGrfValues),
       1.0, 37, "*** No images contain absolute sources!"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    RunDir dir;
    skyweave::synth::write_text_file(dir.file("grf.tbl"), grf_table(row.grf));
    // A shift of 1 degree is 3600 arcseconds, far more than the frame's 64, so none of the shifted
    // sources can fall on it. That row expects status 37.
    dir.write_absolute_list("abs.lst", row.shift);
    // -f3 and -f4 go together: the run table shows that a GRF table without an absolute list is
    // refused.
    const auto result = dir.run(good_with({"-f3", "grf.tbl", "-f4", "abs.lst", "-v"}));
    EXPECT_EQ(result.exit_status, row.exit_status) << result.output;
    EXPECT_NE(result.output.find(row.printed), std::string::npos) << result.output;
    // The failing rows end with an error, so the match count and the closing line of an absolute
    // run are expected only from the successful ones.
    if (row.exit_status == 0) {
      EXPECT_NE(result.output.find("Number of absolute sources used in image 1 = 5\n"),
                std::string::npos);
      EXPECT_NE(dir.log().find("Performed ABSOLUTE pointing refinement computation.\n"),
                std::string::npos);
    }
  }
}

// Five runs share one folder, and the order matters: the dump files come from the first run, the
// one with -d, and the image list is replaced only for the last.
TEST(AimtuneRun, CorrelationReferenceAndDebugFiles) {
  RunDir dir;
  auto result = dir.run(good_with({"-v", "-d", "-fr", "a.fits"}));
  EXPECT_EQ(result.exit_status, 0) << result.output;
  for (const std::string text :
       {"aimtune_source_correlation: image pair 1: (1,2) num. correlated sources=5\n",
        "\naimtune_compute_reference: Reference frame = a.fits (number 1 in list)\n",
        "aimtune_source_correlation: I_Debug switch is set! See aimtune_data.dump2\n"}) {
    EXPECT_NE(result.output.find(text), std::string::npos) << text << result.output;
  }
  const std::string dump2 = dir.log("aimtune_data.dump2");
  // Prefix test: the dump must open with this heading and with match 0.
  EXPECT_EQ(dump2.rfind("\nCoordinates of correlated sources:\nmatch 0: x,y,dx,dy=", 0), 0u);
  const std::string dump3 = dir.log("aimtune_data.dump3");
  // The stars of the two frames coincide, so the difference is exactly zero.
  EXPECT_NE(dump3.find("| Difference=0.000000 pixels\n"), std::string::npos) << dump3;
  EXPECT_NE(dir.log("aimtune_data.dump1").find("x_in,y_in="), std::string::npos);

  // A reference name that is not in the list gives a warning rather than an error, and the run
  // goes on with b.fits as the reference.
  result = dir.run(good_with({"-fr", "other.fits"}));
  EXPECT_NE(result.output.find("***Warning: Specified input reference image filename "
                               "(other.fits) not found in input list"),
            std::string::npos);
  EXPECT_NE(result.output.find("Reference frame = b.fits (number 2 in list)"), std::string::npos);

  // The fixture's stars coincide exactly; no distance is below a radius of 0.
  result = dir.run(good_with({"-sr", "0"}));
  // 36 is the 0x0024 looked for in the log. That log still holds the earlier runs, so the text
  // must be one that a successful run, which logs 0x0000, does not write.
  EXPECT_EQ(result.exit_status, 36);
  EXPECT_NE(dir.log().find("Program aimtune: Status Message: 0x0024\n"), std::string::npos);

  // Replaces the list for the folder's last run. The new frame takes second place, which is why
  // the message speaks of image 2.
  skyweave::synth::write_text_file(dir.file("images.lst"), "a.fits\nplain.fits\n");
  skyweave::synth::FrameDescription plain;
  plain.nx = plain.ny = 8;
  // Without the CTYPE keywords the header does not say what kind of coordinates its axes have, and
  // the program must refuse the frame instead of going on.
  plain.omit_keywords = {"CTYPE1", "CTYPE2"};
  skyweave::synth::write_frame(dir.file("plain.fits"), plain);
  result = dir.run(kGood);
  EXPECT_EQ(result.exit_status, 0x47);
  EXPECT_NE(result.output.find("aimtune_compute_results: cannot read the world coordinates of "
                               "image 2 (plain.fits)\n"),
            std::string::npos)
      << result.output;
}

// A frame of one row is read as one-dimensional: every pixel is one sky
// position, so it gives no pointing, and the run is refused before any
// table is read (before, the builds disagreed on a NaN angle).
TEST(AimtuneRun, FramesWithoutPointingAreRefused) {
  const aimtune_test::RunDir dir(aimtune_test::kCodeFile, 2, 256, 1);
  // Kept for the comparison at the end, which shows that a refused run leaves the input frame as
  // it was.
  const auto before = skyweave::synth::read_text_file(dir.file("a.fits"));
  const auto r =
      dir.run({"-f1", "images.lst", "-f2", "tables.lst", "-a", "{D}/codes", "-o", "refined.tbl"});
  EXPECT_EQ(r.exit_status, 0x47) << r.output;
  EXPECT_NE(r.output.find("the world coordinates of image 1 (a.fits) map every pixel to one sky "
                          "position"),
            std::string::npos)
      << r.output;
  // The run names this file with -o, so its absence shows that the refusal comes before any result
  // is written.
  EXPECT_FALSE(dir.exists("refined.tbl"));
  EXPECT_EQ(skyweave::synth::read_text_file(dir.file("a.fits")), before);
}

}  // namespace
