// refgrid run end to end: exit status 0, 32 or 64 and the messages for
// command lines, namelists and multi-frame tables, good and bad.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "frames/refgrid/tests/multi_frame_fixture.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace skyweave::synth;
using namespace skyweave::testing;

// Three overlapping frames in a row.
std::vector<MultiFrameRow> three_frames() {
  // A frame is 1024 * 0.000336 = 0.344 degrees wide, so a step of 0.3 degrees leaves neighbours
  // overlapping.
  return {frame_at(1, 150.0, 2.0), frame_at(2, 150.3, 2.0), frame_at(3, 150.6, 2.1)};
}

std::string good_table() { return multi_frame_table(three_frames()); }

// Replaces one cell of the good table. Row and column count from 0 and must lie within 3 rows and
// 12 columns; column 1 is crval1 and column 11 is coorsys.
std::string table_with_cell(int row, int col, const std::string& text) {
  std::vector<std::vector<std::string>> cells;
  for (const MultiFrameRow& r : three_frames()) cells.push_back(multi_frame_cells(r));
  cells[row][col] = text;
  // The count stays right, so the altered cell is the only thing the program can object to.
  return tarn_table_text("\\int N_Images = 3", multi_frame_columns(), cells);
}

// Builds the table under a different set of names, keeping the good values by position.
std::string table_with_columns(const std::vector<std::string>& names) {
  std::vector<std::vector<std::string>> cells;
  for (const MultiFrameRow& r : three_frames()) {
    cells.push_back(multi_frame_cells(r));
    // Gives each row as many cells as there are names, with "0" in the added ones, so that a 13th
    // name yields a regular table of 13 columns.
    cells.back().resize(names.size(), "0");
  }
  return tarn_table_text("\\int N_Images = 3", names, cells);
}

// A name that is not in the list leaves it unchanged, so a misspelt `from` would give a good
// table.
std::vector<std::string> renamed_column(const std::string& from, const std::string& to) {
  std::vector<std::string> names = multi_frame_columns();
  for (std::string& n : names)
    if (n == from) n = to;
  return names;
}

// One run of the program and what it must leave behind. The constructor exists so that a case can
// omit the table and the namelist: it then gets the good table and no namelist file.
struct CliCase {
  CliCase(const char* n, std::vector<std::string> a, int status, std::vector<std::string> m,
          bool written, std::string t = good_table(), std::string nl = "")
      : name(n),
        args(std::move(a)),
        exit_status(status),
        messages(std::move(m)),
        output_written(written),
        table(std::move(t)),
        namelist(std::move(nl)) {}
  // Becomes part of the test's name, so it must be unique and consist of letters, digits and
  // underscores.
  const char* name;
  std::vector<std::string> args;  // "{in}", "{out}", "{nl}", "{dir}" are replaced
  // 0, 32 or 64; a run ended by a signal is checked for separately.
  int exit_status;
  std::vector<std::string> messages;  // each must appear in the output
  // Concerns {out} alone; a file under another name must not appear in any case.
  bool output_written;
  std::string table;
  std::string namelist;  // written to {nl} when not empty
};

// GoogleTest finds this by the argument's type and shows the case name in its messages in place of
// the object's bytes.
void PrintTo(const CliCase& c, std::ostream* os) { *os << c.name; }

// Output is expected exactly where the status is not 64, so the cases with warnings also require a
// table. In iteration_limit a single iteration with a threshold of 1e-6 ends before convergence,
// yet the table is written and the status is 32. In rejected_then_repeated_value the refused "-a
// 0" still counts as given, so the later "-a 2" is reported as a repeat.
std::vector<CliCase> cli_cases() {
  const std::string abort_table = "Reading of input data file failed - ABORTING.";
  // Arguments leave out the program name, so argc is one more than their number: too_few_arguments
  // runs with 2 and more_than_15_arguments with 16, both outside the range accepted by run(),
  // while even_argument_count runs with 4 and gets as far as the parser. The two coordinate-system
  // cases differ in status: XYZ ends the run, whereas FK5 prints the same kind of message and
  // still succeeds, because the WCS library can read it.
  std::vector<CliCase> v = {
      {"good_run",
       {"-i", "{in}", "-o", "{out}"},
       0,
       {"Grid reference frame processing completed on "},
       true},
      {"too_few_arguments", {"-i"}, 64, {"usage:  refgrid <option flags>"}, false},
      {"more_than_15_arguments",
       {"-i", "{in}", "-o", "{out}", "-a", "1", "-d", "1", "-l", "5", "-p", "0", "-t", "TAN", "-e"},
       64,
       {"usage:  refgrid"},
       false},
      {"even_argument_count",
       {"-i", "{in}", "-o"},
       64,
       {"Unexpected number of command line arguments:  4\n"
        "                  (should be an odd number between 3-15)\n",
        "Parsing of command line failed - ABORTING.", "usage:  refgrid"},
       false},
      {"missing_hyphen",
       {"i", "{in}", "-o", "{out}"},
       64,
       {"Undefined option (missing hyphen): i\n", "Parsing of command line failed"},
       false},
      {"unknown_option",
       {"-i", "{in}", "-x", "1", "-o", "{out}"},
       64,
       {"* * * E R R O R:  Unknown option: -x\n"},
       false},
      {"option_read_by_second_character", {"-input", "{in}", "-output", "{out}"}, 0, {}, true},
      {"repeated_option",
       {"-i", "{in}", "-o", "{out}", "-o", "{dir}/other.tbl"},
       32,
       {"Output file name specified multiple times on command line (ignored).\n"},
       true},
      {"rejected_then_repeated_value",
       {"-i", "{in}", "-o", "{out}", "-a", "0", "-a", "2"},
       32,
       {"Unexpected theta threshold value: 0.000000\n                  (should be > 0.0; ignored).",
        "Too many delta_theta_min threshold values specified\n                      on command "
        "line"},
       true},
      {"unknown_verbosity",
       {"-i", "{in}", "-o", "{out}", "-v", "3"},
       32,
       {"* * * W A R N I N G :  Unknown verbosity level: 3 (should be 1 or 2; ignored).\n"},
       true},
      {"missing_input_name",
       {"-o", "{out}"},
       64,
       {"* * * E R R O R:  Missing input file name - ABORTING.\n"},
       false},
      {"input_name_beginning_with_NONE",
       {"-i", "NONE.tbl", "-o", "{out}"},
       64,
       {"Missing input file name - ABORTING."},
       false},
      {"missing_output_name",
       {"-i", "{in}"},
       64,
       {"* * * E R R O R:  Missing output file name - ABORTING.\n"},
       false},
      {"input_table_not_found",
       {"-i", "{dir}/none.tbl", "-o", "{out}"},
       64,
       {"Can't open file", abort_table},
       false},
      {"output_not_writable",
       {"-i", "{in}", "-o", "{dir}/no/such/dir.tbl"},
       64,
       {"Can't open file", "Grid reference frame processing failed - ABORTING."},
       false},
      {"thirteen_columns",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Too many/too few table columns in input file:\n                  13 (should be 12).\n",
        abort_table},
       false,
       table_with_columns([] {
         // The added name makes 13 columns; table_with_columns supplies the matching cells, so the
         // column count is the only fault.
         auto n = multi_frame_columns();
         n.push_back("cd1_1");
         return n;
       }())},
      {"n_images_zero",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Unexpected ' N_Images' value found in input file:\n                  0 (should be > 0).\n",
        abort_table},
       false,
       multi_frame_table(three_frames(), 0)},
      {"n_images_missing",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Keyword ' N_Images' not found in input file.\n"},
       false,
       tarn_table_text("\\int NImages = 3", multi_frame_columns(), {})},
      {"n_images_above_row_count",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Unexpected number of input rows:\n                  No. read = 3; No. expected = 5\n"},
       false,
       multi_frame_table(three_frames(), 5)},
      {"n_images_below_row_count",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Too many rows in input file:\n                  3 (should be 2).\n"},
       false,
       multi_frame_table(three_frames(), 2)},
      {"non_numeric_crval1",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Extraction of table data failed\n                  parameter = crval1; row = 1\n"},
       false,
       table_with_cell(1, 1, "abc")},
      {"missing_column",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"* * * E R R O R:  Table column not found: coorsys\n"},
       false,
       table_with_columns(renamed_column("coorsys", "coord_sys"))},
      {"frame_system_unreadable",
       {"-i", "{in}", "-o", "{out}"},
       64,
       {"Coordinate system XYZ is not recognized", "Grid reference frame processing failed"},
       false,
       table_with_cell(0, 11, "XYZ")},
      {"grid_system_unreadable",
       {"-i", "{in}", "-o", "{out}", "-c", "XYZ"},
       64,
       {"* * * E R R O R:  Coordinate system XYZ is not recognized\n"},
       false},
      {"grid_system_read_by_library",
       {"-i", "{in}", "-o", "{out}", "-c", "FK5"},
       0,
       {"Coordinate system FK5 is not recognized"},
       true},
      {"projection_unreadable",
       {"-i", "{in}", "-o", "{out}", "-t", "XYZ"},
       64,
       {"* * * E R R O R:  Projection type XYZ is not recognized\n"},
       false},
      {"iteration_limit",
       {"-i", "{in}", "-o", "{out}", "-l", "1", "-a", "1e-6"},
       32,
       {"* * * W A R N I N G:  Too many iterations (> 1):\n                      theta        = ",
        "* * * W A R N I N G:  Output file produced despite convergence not reached.\n"},
       true},
      {"namelist_supplies_names",
       {"-n", "{nl}"},
       0,
       {},
       true,
       good_table(),
       pipeline_namelist("REFGRIDIN",
                         {{"Input_TBL_Filename", "'{in}'"}, {"Output_GRF_Filename", "'{out}'"}})},
      {"command_line_wins_over_namelist",
       {"-n", "{nl}", "-i", "{in}", "-o", "{out}"},
       32,
       {"* * * W A R N I N G:  Output file name specified both on command line\n"
        "                      and in namelist file (ignored).\n"},
       true,
       good_table(),
       pipeline_namelist("REFGRIDIN", {{"Output_GRF_Filename", "'{dir}/other.tbl'"}})},
      {"namelist_not_found",
       {"-n", "{dir}/none.nl", "-i", "{in}", "-o", "{out}"},
       64,
       {"Opening of namelist file", "Reading of namelist information failed - ABORTING.\n"},
       false},
      {"namelist_section_missing",
       {"-n", "{nl}", "-i", "{in}", "-o", "{out}"},
       64,
       {"Failed to find desired section of namelist"},
       false,
       good_table(),
       pipeline_namelist("TESSWARPIN", {{"Edge_Padding", "1.0"}})},
  };
  return v;
}

// Puts this run's paths in place of the keys, in arguments, namelist text and expected messages
// alike. "{dir}/other.tbl" becomes other.tbl inside the temporary directory.
std::string substitute(std::string s, const TempDir& dir) {
  const std::vector<std::pair<std::string, std::string>> keys = {{"{in}", dir.file("frames.tbl")},
                                                                 {"{out}", dir.file("grf.tbl")},
                                                                 {"{nl}", dir.file("refgrid.nl")},
                                                                 {"{dir}", dir.path()}};
  // The search resumes at the start of the inserted text, so a replacement must not contain its
  // own key or the loop would not end.
  for (const auto& [key, value] : keys)
    for (std::size_t p = s.find(key); p != std::string::npos; p = s.find(key, p))
      s.replace(p, key.size(), value);
  return s;
}

// Holds no state: each case makes its own temporary directory in the test body, so no file passes
// from one case to the next.
class RefgridCli : public ::testing::TestWithParam<CliCase> {};

TEST_P(RefgridCli, ExitStatusMessagesAndOutput) {
  const CliCase& c = GetParam();
  TempDir dir;
  // Written for every case, including those that stop before reading it; input_table_not_found
  // names a different file instead.
  write_text_file(dir.file("frames.tbl"), c.table);
  // Paths inside the namelist are known only once the directory exists, hence the substitution at
  // this point.
  if (!c.namelist.empty()) write_text_file(dir.file("refgrid.nl"), substitute(c.namelist, dir));
  std::vector<std::string> args;
  for (const std::string& a : c.args) args.push_back(substitute(a, dir));
  // The program runs as a process of its own, so its real exit status is seen and a crash does not
  // take the tests down.
  const ProgramResult r = run_program("refgrid", args, dir.path());
  // Checked apart from the status, so that a crash is reported as a signal and not just as a wrong
  // number.
  EXPECT_EQ(r.term_signal, 0) << r.output;
  EXPECT_EQ(r.exit_status, c.exit_status) << r.output;
  // Each message has to occur somewhere in the output; neither their order nor other text is
  // checked.
  for (const std::string& m : c.messages)
    EXPECT_NE(r.output.find(substitute(m, dir)), std::string::npos) << "missing: " << m << "\n"
                                                                    << r.output;
  // Works both ways: a successful run must leave the table, and a failed one must not leave even a
  // partial one.
  EXPECT_EQ(std::filesystem::exists(dir.file("grf.tbl")), c.output_written) << r.output;
  // Only a second -o or the namelist's output name refers to this file. Its absence shows that the
  // first -o is kept and that the command line wins over the namelist.
  EXPECT_FALSE(std::filesystem::exists(dir.file("other.tbl")));
  // Applies to too_few_arguments alone: run() tests the argument count before anything else and
  // prints just the usage text, without an error line.
  if (c.exit_status == 64 && c.args.size() < 2) {
    EXPECT_EQ(r.output.find("E R R O R"), std::string::npos) << r.output;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RefgridCli, ::testing::ValuesIn(cli_cases()),
                         [](const ::testing::TestParamInfo<CliCase>& info) {
                           // Names each test after its case instead of its index, so a case can be
                           // added in the middle without renaming the others.
                           return std::string(info.param.name);
                         });

TEST(RefgridRun, BannerCommandLineEchoAndVerboseSummary) {
  TempDir dir;
  write_text_file(dir.file("frames.tbl"), good_table());
  // Relative names work because the program runs inside the temporary directory, and they keep the
  // echoed text the same in every run.
  const ProgramResult r = run_program(
      "refgrid", {"-i", "frames.tbl", "-o", "grf.tbl", "-v", "1", "-p", "5"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Must be the very start of the output. The version is spelled out, so a change of
  // kRefgridVersion has to be repeated here.
  EXPECT_EQ(r.output.rfind("\nGrid reference frame calculation, version 1.4,\n   executed on ", 0),
            0u)
      << r.output;
  EXPECT_NE(r.output.find("\nContents of the command line (for this run):\n"), std::string::npos);
  // The echo puts a blank after every argument, the last one included. What precedes the first
  // option is left open, as the program's own name may carry a path.
  EXPECT_NE(r.output.find(" -i frames.tbl -o grf.tbl -v 1 -p 5 \n"), std::string::npos);
  EXPECT_NE(r.output.find("\n   -i:  Read the following input file:\n\t   frames.tbl\n"),
            std::string::npos);
  // The padding was given as 5 and is shown as the parsed real, which proves that it was converted
  // and not merely echoed.
  EXPECT_NE(r.output.find("\n   -p:  Pad the edges with 5.000000 arcsec\n"), std::string::npos);
  EXPECT_NE(r.output.find("\n   -v:  Verbose mode set to ON (level 1)\n\n"), std::string::npos);
  // Level 1 announces the major steps; this line and the next come from the first and the last of
  // them, the reading and the writing.
  EXPECT_NE(r.output.find("\nRead input data file.\n"), std::string::npos);
  EXPECT_NE(r.output.find("\nWrite output (grid reference frame) data.\n"), std::string::npos);
}

// Covers the detailed printing in the reading and writing steps, which the level 1 run does not
// reach.
TEST(RefgridRun, MostDetailedVerbosityRunsCleanly) {
  TempDir dir;
  write_text_file(dir.file("frames.tbl"), good_table());
  const ProgramResult r =
      run_program("refgrid", {"-i", "frames.tbl", "-o", "grf.tbl", "-v", "2"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The count comes from the table's keyword line, which good_table sets to its 3 rows.
  EXPECT_NE(r.output.find("\n      Table header read - N_Images = 3\n"), std::string::npos);
  EXPECT_NE(r.output.find("\n      Table data read:\n"), std::string::npos);
  // Echoed table lines are indented by three blanks. The value is left out because it results from
  // the derivation, which is not what this test checks.
  EXPECT_NE(r.output.find("   \\real CRVAL1 = "), std::string::npos);
}

}  // namespace
