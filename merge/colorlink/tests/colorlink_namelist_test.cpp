// The section COLORLINKIN in-process: each case parses a section text,
// applies it, and shows the settings afterwards or the message and the
// result; and the choice of files between command line and namelist.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_namelist.h"
#include "merge/colorlink/colorlink_run.h"
#include "merge/colorlink/colorlink_settings.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using namespace skyweave::synth;

// The settings a namelist can change, one line.
std::string settings_text() {
  std::ostringstream s;
  // Numbers are printed with the stream's default format, and the expected texts below depend on
  // it: a limit of 36 must show as "36" and not "36.000000".
  s << "threshold " << threshold[0] << " " << threshold[1] << " looser " << looser_threshold[0]
    << " " << looser_threshold[1] << " | snr_bin";
  // Prints bins up to the first value of -999 or less, nine at most; slot 9 holds the number in
  // use. The two can differ: SNR_Bin1 = 30 shows "30 50 100 1000 in use 1", with the later
  // defaults still in the array but not in use.
  for (int k = 0; k < 9 && snr_bin[k] > -999.0f; ++k) s << " " << snr_bin[k];
  s << " in use " << snr_bin[9] << " | snr_threshold";
  // The last of the eight thresholds follows the smallest one given. With 4 for the second and 30
  // for the fifth it becomes 4, while the entries not named stay at 10.
  for (float t : snr_threshold) s << " " << t;
  // The width is one more than the length of the blank text: "-999" gives 5, "NaN" gives 4 and
  // "-9.9e+09" gives 9.
  s << " | real_blank " << real_blank << " width " << blank_width[0] << " | int_blank " << int_blank
    << " width " << blank_width[1] << " | warnings " << max_warning_count << " | window "
    << x_y_window[0] << " " << x_y_window[1] << " | sig_min " << sig_min << " var_min " << var_min
    << " | status " << status_check_flag << " " << status_threshold << " | columns snr "
    << snr_value_flag << " status " << status_value_flag;
  return s.str();
}

struct Parsed {
  int read = 0;     // read_namelist's result
  int applied = 0;  // check_alt_values' result (0 when not called)
  std::string output;
  std::string settings;
  ColorlinkNamelist nl;
  ColorlinkFileCounts counts;
};

// Takes a section through both stages, reading and then applying, from fresh settings. The project
// is set after the reset so that the reset cannot undo it.
Parsed parse(const std::string& text, char run_project = 1) {
  TempDir dir;
  write_text_file(dir.file("colorlink.nl"), text);
  colorlink_reset_settings();
  project = run_project;
  Parsed p;
  ::testing::internal::CaptureStdout();
  p.read = read_namelist(dir.file("colorlink.nl"), &p.counts, &p.nl);
  // A result of -1 means that something was ignored with a warning, and the rest is still applied;
  // a result of 0 stops here and leaves applied at 0.
  if (p.read != 0) p.applied = check_alt_values(p.nl);
  p.output = ::testing::internal::GetCapturedStdout();
  // Must come before the reset below, or each case would show the defaults.
  p.settings = settings_text();
  colorlink_reset_settings();
  return p;
}

// Puts &END on a line of its own, so that the last key is read even when the body does not end in
// a comma.
std::string section(const std::string& body) { return "&COLORLINKIN\n" + body + "\n&END\n"; }

struct NamelistCase {
  const char* name;
  std::string text;
  char project;
  int read;           // 1, -1 or 0
  int applied;        // check_alt_values' result; 0 when the read failed
  std::string shown;  // a piece of the message or of the settings text
};

// Found by GoogleTest through the argument's namespace; a failing case is then reported by its
// name instead of the bytes of the struct.
void PrintTo(const NamelistCase& c, std::ostream* os) { *os << c.name; }

// Stops after the warning limit, so the empty section is not checked on windows, status or
// columns. The looser limits are 1.5 times the thresholds, 36 giving 54; LR_Scale_Fact = 2 turns
// 25 and 36 into 50 and 72.
const std::string kDefaults =
    "threshold 36 36 looser 54 54 | snr_bin 20 50 100 1000 in use 4 | snr_threshold 10 10 10 10 10 "
    "10 10 10 | real_blank -9.9e+09 width 9 | int_blank -999 width 5 | warnings 10";

// Read and applied are separate results: a bad value met while reading gives read -1 and applied
// 1, while thresholds given for project 2 read well and are turned down in the second stage,
// giving 1 and -1. Column numbers are shown counted from 0, so Input_Table_Column1 appears as 0.
std::vector<NamelistCase> namelist_cases() {
  // One character more than the 255 a file name may have.
  const std::string long_name(256, 'x');
  return {
      {"empty_section", section(""), 1, 1, 1, kDefaults},
      {"one_snr_bin", section(" SNR_Bin1 = 30,"), 1, 1, 1, "snr_bin 30 50 100 1000 in use 1 |"},
      {"third_snr_bin", section(" SNR_Bin3 = 70,"), 1, 1, 1, "snr_bin 20 50 70 1000 in use 3 |"},
      {"real_blank_nan", section(" Real_Blank = 'NaN',"), 1, 1, 1, "real_blank NaN width 4 |"},
      {"int_blank_unquoted", section(" Int_Blank = -99,"), 1, 1, 1, "int_blank -99 width 4 |"},
      {"limits_scaled", section(" Chi_Sq_Max = 25, LR_Scale_Fact = 2,"), 1, 1, 1,
       "threshold 25 36 looser 50 72 |"},
      {"limits_unscaled", section(" Pseudo_Chi_Sq_Max = 10,"), 1, 1, 1,
       "threshold 36 10 looser 54 15 |"},
      {"snr_threshold_lowers_smallest", section(" SNR_Threshold2 = 4, SNR_Threshold5 = 30,"), 1, 1,
       1, "snr_threshold 10 4 10 10 30 10 10 4 |"},
      {"sigmin_and_windows",
       section(" SigMin = 0.05, X_Window = 5, Y_Window = -1, Warning_Max = 0,"), 1, 1, 1,
       "warnings 0 | window 5 10 | sig_min 0.05 var_min 0.0025"},
      {"status_settings", section(" Status_Check_Flag = 2, Status_Threshold = 6,"), 1, 1, 1,
       "| status 2 6 |"},
      {"status_flag_out_of_range", section(" Status_Check_Flag = 3,"), 1, -1, 1,
       "Undefined Status_Check_Flag value - 3 (ignored).\n"},
      {"optional_columns", section(" Input_Table_Column1 = 'SNR', Input_Table_Column2 = 'status',"),
       1, 1, 1, "columns snr 0 status 1"},
      {"inputs_not_consecutive", section(" Input_PS_Filename1 = 'a', Input_PS_Filename3 = 'c',"), 1,
       0, 0, "files not consecutive:\n\t\t  1  0  1  0  0  0  0  \n"},
      {"input_twice", section(" Input_PS_Filename1 = 'a', Input_PS_Filename1 = 'b',"), 1, 0, 0,
       "Input file 1 specified too many times - 2\n"},
      {"missing_column_1", section(" Input_Table_Column2 = 'SNR',"), 1, 0, 0,
       "Missing optional input table column: 1\n"},
      {"column_number_33", section(" Input_Table_Column33 = 'a',"), 1, 0, 0,
       "Unexpected optional table column no.: 33\n"},
      {"column_without_leading_quote", section(" Input_Table_Column1 = SNR',"), 1, 0, 0,
       "Missing leading quote in optional table column: SNR'\n"},
      {"column_without_trailing_quote", section(" Input_Table_Column1 = 'SNR,"), 1, 0, 0,
       "Missing trailing quote in optional table column: 'SNR\n"},
      {"column_name_of_16", section(" Input_Table_Column1 = 'abcdefghijklmnop',"), 1, 0, 0,
       "Optional table column name too long (more than 15 characters): abcdefghijklmnop\n"},
      {"file_name_of_256", section(" Output_KX_Filename = '" + long_name + "',"), 1, 0, 0,
       "File name too long (more than 255 characters): " + long_name + "\n"},
      {"real_blank_of_16", section(" Real_Blank = 'abcdefghijklmnop',"), 1, -1, 1,
       "Unexpected Real_Blank value: \"abcdefghijklmnop\" (ignored).\n"},
      {"int_blank_none", section(" Int_Blank = NONE,"), 1, -1, 1,
       "Unexpected Int_Blank value: NONE (ignored).\n"},
      {"quarn_snr_thresholds", section(" SNR_Threshold3 = 5, SNR_Threshold5 = 6,"), 2, 1, -1,
       "Unexpected namelist entry - SNR_Threshold value\n                      given for project "
       "other than ORLIX (ignored).\n"},
      {"unknown_key", section(" Colour = 3,"), 1, -1, 1,
       "Unknown namelist keyword: Colour - ignored.\n"},
      {"dump_without_base", section(" Dump = 1,"), 1, 0, 0,
       "Dump option set, but dump base file name missing.\n"},
      {"dump_level_5", section(" Dump = 5,"), 1, -1, 1, "Unexpected dump level - 5 (ignored).\n"},
      {"project_3", section(" Project = 3,"), 1, -1, 1, "Unknown project - 3 (ignored).\n"},
      {"nl_print_2", section(" NL_print = 2,"), 1, -1, 1,
       "Undefined NL_print value: 2 - ignored.\n"},
      {"nl_print_1", section(" NL_print = 1,"), 1, 1, 1,
       "\nContents of namelist file:\n\n" + section(" NL_print = 1,") + "\n"},
      {"no_section", "&OTHERIN\n Dump = 1,\n&END\n", 1, 0, 0,
       "Failed to find desired section of namelist "},
      {"longer_section_name_taken", "&COLORLINKINX\n SNR_Bin1 = 30,\n&END\n", 1, 1, 1,
       "in use 1 |"},
      {"key_on_closing_line_lost", "&COLORLINKIN\n SNR_Bin1 = 30 &END\n", 1, 1, 1, "in use 4 |"},
  };
}

class ColorlinkNamelistTest : public ::testing::TestWithParam<NamelistCase> {};

TEST_P(ColorlinkNamelistTest, ResultAndWhatItShows) {
  const NamelistCase& c = GetParam();
  const Parsed p = parse(c.text, c.project);
  EXPECT_EQ(p.read, c.read) << p.output;
  EXPECT_EQ(p.applied, c.applied) << p.output;
  // Messages and settings are told apart by the line break: a piece with one is looked for in the
  // output, as settings_text is a single line. After a failed read the output is searched in
  // either case, which "no_section" needs because its piece has no line break.
  const std::string shown =
      c.read == 0 || c.shown.find('\n') != std::string::npos ? p.output : p.settings;
  EXPECT_NE(shown.find(c.shown), std::string::npos) << "output:\n"
                                                    << p.output << "\nsettings: " << p.settings;
}

// The names become part of the test names, so they must differ from each other and hold just
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sections, ColorlinkNamelistTest, ::testing::ValuesIn(namelist_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Two thresholds and one bin are given for project 2. The thresholds share a warning and the bin
// has its own, which makes two, and the settings stay at their defaults.
TEST(ColorlinkNamelist, QuarnWarnsOncePerKindAndKeepsThresholds) {
  const Parsed p = parse(section(" SNR_Threshold3 = 5, SNR_Threshold5 = 6, SNR_Bin1 = 3,"), 2);
  std::size_t warnings = 0;
  // Moving on by one character is enough to leave the match just found, and the marker cannot
  // overlap itself.
  for (std::size_t at = 0; (at = p.output.find("W A R N I N G", at)) != std::string::npos; ++at)
    ++warnings;
  EXPECT_EQ(warnings, 2u) << p.output;
  EXPECT_NE(
      p.settings.find("snr_bin 20 50 100 1000 in use 4 | snr_threshold 10 10 10 10 10 10 10 10"),
      std::string::npos)
      << p.settings;
}

TEST(ColorlinkNamelist, OneKeyPerLineReadsAsCommas) {
  const std::string keys[] = {"Chi_Sq_Max = 20",
                              "SNR_Bin2 = 40",
                              "Real_Blank = 'NaN'",
                              "Warning_Max = 3",
                              "Input_Table_Column1 = 'SNR'",
                              "X_Window = 4"};
  // The first text holds all on one line, from the section name to &END. Its last key ends in a
  // comma and is therefore read, unlike a key that runs straight into &END.
  std::string commas = "&COLORLINKIN", lines = "&COLORLINKIN\n";
  for (const std::string& k : keys) {
    commas += " " + k + ",";
    lines += "  " + k + "\n";
  }
  const Parsed a = parse(commas + " &END\n");
  const Parsed b = parse(lines + "&END\n");
  EXPECT_EQ(a.read, 1) << a.output;
  EXPECT_EQ(a.settings, b.settings);
  // Equal settings alone would also result if both layouts were ignored, so two values are checked
  // as well. SNR_Bin2 = 40 leaves two bins in use, with 100 and 1000 remaining behind them.
  EXPECT_NE(a.settings.find("threshold 20 36"), std::string::npos) << a.settings;
  EXPECT_NE(a.settings.find("snr_bin 20 40 100 1000 in use 2"), std::string::npos) << a.settings;
}

// The table name is given twice: the later one is kept and the count becomes 2, which is the 2 in
// 1210000. The two inputs raise their count just once, as input_count holds how many there are.
// Trace_PS2 lands at index 1.
TEST(ColorlinkNamelist, NamesLoseTheCharacterBeforeThemAndAreCounted) {
  const Parsed p = parse(section(
      " Output_KX_Filename = out.tbl, Output_KX_Filename = 'b.tbl', Output_SPCMB_Filename = 'q',"
      " Input_PS_Filename1 = 'one', Input_PS_Filename2 = 'two', Trace_PS2 = 17,"));
  EXPECT_EQ(p.read, 1) << p.output;
  EXPECT_EQ(p.nl.output, "b.tbl");
  EXPECT_EQ(p.nl.input[0], "one");
  EXPECT_EQ(p.nl.input_count, 2);
  EXPECT_EQ(p.nl.trace_ps[1], 17);
  EXPECT_EQ(p.counts.nl_output, 2);
  EXPECT_EQ(p.counts.nl_counts, 1);
  EXPECT_EQ(p.counts.nl_inputs, 1);
  EXPECT_EQ(colorlink_file_spec_counter(p.counts), 1210000);
  // The character before the name is dropped whether or not it is a quote, so out.tbl without
  // quotes becomes ut.tbl.
  const Parsed unquoted = parse(section(" Output_KX_Filename = out.tbl,"));
  EXPECT_EQ(unquoted.nl.output, "ut.tbl");
}

// Step 6 over a command line and a namelist record made by hand.
struct Choice {
  ColorlinkRun run;
  bool ok = false;
  std::string output;
};

// Works on a copy, so one run can be tried under several projects. The project is set after the
// reset, since the choice depends on it.
Choice choose(const ColorlinkRun& given, char run_project) {
  Choice c;
  c.run = given;
  colorlink_reset_settings();
  project = run_project;
  ::testing::internal::CaptureStdout();
  c.ok = colorlink_choose_files(&c.run);
  c.output = ::testing::internal::GetCapturedStdout();
  colorlink_reset_settings();
  return c;
}

ColorlinkRun namelist_run() {
  ColorlinkRun run;
  run.nl.input[0] = "nl_a";
  run.nl.input[1] = "nl_b";
  run.nl.input_count = 2;
  run.nl.output = "nl_out";
  run.nl.counts = "nl_q";
  run.nl.stat = "nl_s";
  // The values go by position: the first four count the command line's files and the last four the
  // namelist's. Both sets live in run.cmd, so a test that changes what the namelist gave must
  // change these counts too.
  run.cmd.counts = ColorlinkFileCounts{0, 0, 0, 0, 1, 1, 1, 1};
  return run;
}

// The choice is made file by file. Inputs, table and counts come from the command line, while the
// statistics file, not given there, falls back to nl_s. A name given once in each place is no
// conflict.
TEST(ColorlinkFileChoice, CommandLineWinsOverTheNamelist) {
  ColorlinkRun run = namelist_run();
  run.cmd.files.input[0] = "a";
  run.cmd.files.input[1] = "b";
  run.cmd.files.input_count = 2;
  run.cmd.files.output = "out";
  run.cmd.files.counts = "q";
  run.cmd.counts.cmd_inputs = run.cmd.counts.cmd_output = run.cmd.counts.cmd_counts = 1;
  const Choice c = choose(run, 1);
  ASSERT_TRUE(c.ok) << c.output;
  EXPECT_EQ(c.run.files.input[0], "a");
  EXPECT_EQ(c.run.files.output, "out");
  EXPECT_EQ(c.run.files.counts, "q");
  EXPECT_EQ(c.run.files.stat, "nl_s");
}

TEST(ColorlinkFileChoice, NamelistAloneGivesItsNames) {
  const Choice c = choose(namelist_run(), 1);
  ASSERT_TRUE(c.ok) << c.output;
  EXPECT_EQ(c.run.files.input[1], "nl_b");
  EXPECT_EQ(c.run.files.input_count, 2);
  EXPECT_EQ(c.run.files.output, "nl_out");
  EXPECT_EQ(c.run.files.counts, "nl_q");
}

TEST(ColorlinkFileChoice, StatisticsFileOnlyForProject1) {
  ColorlinkRun run = namelist_run();
  // The name nl_s stays in the record, so the refusal under project 1 rests on the count. The same
  // run passes under project 2, and 1110000 in the message shows the three other namelist entries,
  // each given once.
  run.cmd.counts.nl_stat = 0;
  const Choice quarn = choose(run, 2);
  EXPECT_TRUE(quarn.ok) << quarn.output;
  const Choice orlix = choose(run, 1);
  EXPECT_FALSE(orlix.ok);
  EXPECT_NE(
      orlix.output.find("Too many statistics file names or stat. file name not found"
                        "\n                  on commmand line or in namelist file - ABORTING. "
                        "(1110000)\n"),
      std::string::npos)
      << orlix.output;
}

TEST(ColorlinkFileChoice, NamelistWithOneInputIsRefused) {
  ColorlinkRun run = namelist_run();
  // The second name is still filled in, so it is the count that decides and not the names.
  run.nl.input_count = 1;
  const Choice c = choose(run, 1);
  EXPECT_FALSE(c.ok);
  EXPECT_NE(c.output.find("Unexpected input file count: 1 (should be 2 to 7).\n"),
            std::string::npos);
}

}  // namespace
