// The set-up of both conversion modules run end to end: the argument,
// namelist, reference-frame and table codes as one table, each row run
// through planetosky and skyflatten.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::FrameDescription;
using skyweave::synth::LinearForm;
using skyweave::synth::NamelistItems;
using skyweave::synth::pipeline_namelist;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::run_program;
using namespace srcconv_test;

namespace {

// Any failure of stat counts as absence, not only a missing file.
bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

// What one module is to a row: its name and its own texts.
struct Module {
  std::string name;      // "planetosky"
  std::string section;   // "PLANETOSKYIN"
  std::string x_column;  // first required column
};

// The name is more than a label: write_inputs picks the table format by it, and run_row uses it
// both as the program to run and to pick the expected message.
const Module kPlanetosky = {"planetosky", "PLANETOSKYIN", "X"};
const Module kSkyflatten = {"skyflatten", "SKYFLATTENIN", "RA"};

// Files every row finds in its folder: a GRF table, the module's input
// table "in.tbl", and a few broken inputs.
void write_inputs(const TempDir& dir, const Module& m) {
  GridValues g;
  write_grf_table(dir, "grf.tbl", g);
  write_grf_table(dir, "grf.fits.gz", g);  // last extension gz: a GRF table
  // The upper-case extension checks that the frame type is recognised in any letter case.
  write_grid_frame(dir, "grid.FITS", g, LinearForm::kCdeltCrota);
  GridValues missing = g;
  // Two keywords are left out so that one run has to report both, which shows that the reader does
  // not stop at the first.
  missing.omit = {"CRPIX1", "NAXIS2"};
  write_grf_table(dir, "missing.tbl", missing);
  GridValues singular = g;
  // A zero scale on one axis makes the grid's matrix singular, so it has no inverse, although
  // every keyword is present.
  singular.cdelt1 = 0.0;
  write_grf_table(dir, "singular.tbl", singular);
  FrameDescription three_cd = grid_frame(g, LinearForm::kCd);
  // Dropping one of the four CD elements leaves an incomplete matrix in a header written in the CD
  // form, with no rotation keyword to fall back on.
  three_cd.omit_keywords = {"CD2_2"};
  skyweave::synth::write_frame(dir.file("three_cd.fits"), three_cd);
  // Starts from a complete CDELT and CROTA2 header and adds three CD elements. The incomplete
  // matrix must then not prevent the run from succeeding.
  FrameDescription three_cd_crota = grid_frame(g, LinearForm::kCdeltCrota);
  three_cd_crota.extra_cards = {skyweave::synth::fits_card("CD1_1", -2.0e-4),
                                skyweave::synth::fits_card("CD1_2", 1.0e-5),
                                skyweave::synth::fits_card("CD2_1", 1.0e-5)};
  skyweave::synth::write_frame(dir.file("three_cd_crota.fits"), three_cd_crota);
  if (m.name == "planetosky") {
    write_pixel_table(dir, "in.tbl", {{1, 100.5, 75.5, 0.3, 0.1, 0.05}});
    PixelTableForm bad;
    // Renaming the second position column makes the lookup by name fail while the table itself
    // remains well formed.
    bad.y_name = "Why";
    write_pixel_table(dir, "no_second.tbl", {{1, 10, 10, 0.1, 0.1, 0}}, bad);
    write_text_file(dir.file("one_column.tbl"), "|X    |\n|double|\n 10.5  \n");
    // The first data row is good and the second holds "abc", so the failure comes only after a row
    // has been read and the output has been opened.
    write_text_file(dir.file("not_a_number.tbl"),
                    "|X     |Y     |\n|double|double|\n 10.5   20.5   \n 11.5   abc    \n");
  } else {
    write_sky_table(dir, "in.tbl", {{1, 150.1, 60.0, 1e-4, 1e-4, 0}});
    write_text_file(dir.file("no_second.tbl"),
                    "|RA    |Dek   |\n|double|double|\n 150.1  60     \n");
    write_text_file(dir.file("one_column.tbl"), "|RA    |\n|double|\n 150.1  \n");
    // "1.5e" begins like a number, so it is refused only because the converter insists on using up
    // the whole text.
    write_text_file(dir.file("not_a_number.tbl"),
                    "|RA    |Dec   |\n|double|double|\n 150.1  60.0   \n 1.5e   60.0   \n");
  }
}

// One row serves both modules. Arguments and files are functions of the module, and only the
// decoded message has a separate expectation for each, since the modules number some of their
// messages differently.
struct Row {
  const char* what;
  // Arguments and extra files (name, text) made for the module.
  std::function<std::vector<std::string>(const Module&)> args;
  // These are written after the common inputs, so a row may also replace one of those by using its
  // name.
  std::function<std::vector<std::pair<std::string, std::string>>(const Module&)> files;
  int exit_status;
  std::string message_p, message_s;  // decoded message line of each module ("" for success)
  std::string function;              // decoded function ("0x0013: PARSE_ARGS")
  std::vector<std::string> shown;    // "%m" stands for the module's name
  std::vector<std::string> not_shown = {};
  std::vector<std::string> absent_files = {};  // must not exist after the run
};

using Args = std::vector<std::string>;
using Files = std::vector<std::pair<std::string, std::string>>;

// The list is captured by copy because the returned function is called long after the argument is
// gone. The module is ignored: such rows use the same words for both programs.
auto args(Args a) {
  return [a](const Module&) { return a; };
}
auto no_files() {
  return [](const Module&) { return Files{}; };
}
// The section name is filled in only when run_row passes the module, so one list of items gives
// PLANETOSKYIN for one program and SKYFLATTENIN for the other.
auto namelist(NamelistItems items, std::string name = "nl.txt") {
  return [items, name](const Module& m) {
    return Files{{name, pipeline_namelist(m.section, items)}};
  };
}

// Only the beginning of the usage text, enough to show that it was printed; BannersAndUsage
// compares the whole of it.
const std::string kUsage = "Usage:\n\nRequired arguments:\n-n\tNamelist filename\n";
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
const std::string kSyntax = "parse_args: command line syntax error\n";
const Args kGood = {"-r", "grf.tbl", "-i", "in.tbl", "-o", "out.tbl"};

// Rows of the command line and the namelist.
std::vector<Row> setup_rows() {
  const NamelistItems files = {
      {"REF_FRM_IN", "grf.tbl"}, {"TBL_FILE_IN", "in.tbl"}, {"TBL_FILE_OUT", "out.tbl"}};
  NamelistItems verbose = files;
  // The verbose parameter is a toggle, so this item alone gives a talkative run, while the same
  // namelist together with -v gives a quiet one. Both cases have a row below.
  verbose.push_back({"verbose", "1"});
  // The rows separate two codes that share the syntax message. With "-o" lacking its value the
  // names are incomplete and 0x14 results; with a stray word after three complete names the result
  // is 0x15, and the text about incomplete input must not appear.
  return {
      {"no argument at all",
       args({}),
       no_files(),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0014: REQ_ARGS_INCOMP",
       "0x0013: PARSE_ARGS",
       {kMissing, kUsage}},
      {"-n as the last argument",
       args({"-n"}),
       no_files(),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0014: REQ_ARGS_INCOMP",
       "0x0013: PARSE_ARGS",
       {"%m_parse_namelist: -n <input_namelist_fname> missing argument\n", kSyntax, kMissing}},
      {"-o without its value",
       args({"-r", "grf.tbl", "-i", "in.tbl", "-o"}),
       no_files(),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0014: REQ_ARGS_INCOMP",
       "0x0013: PARSE_ARGS",
       {kSyntax, kMissing}},
      {"a stray word",
       args({"-r", "grf.tbl", "-i", "in.tbl", "-o", "out.tbl", "stray"}),
       no_files(),
       64,
       "0x0015: CL_ARGS_INCRT",
       "0x0015: CL_ARGS_INCRT",
       "0x0013: PARSE_ARGS",
       {kSyntax, kUsage},
       {kMissing}},
      {"an unknown option is only reported",
       args({"-x", "-r", "grf.tbl", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       0,
       "",
       "",
       "",
       {"%m_parse_args: unknown argument\n", "Time = "}},
      {"the three names on the command line",
       args(kGood),
       no_files(),
       0,
       "",
       "",
       "",
       {"%m_parse_namelist: Information only: Namelist not specified.\n", "exit code 0\n"},
       {"Error Message"}},
      {"namelist file cannot be opened",
       args({"-n", "none.txt"}),
       no_files(),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: FOPEN_FAILED",
       "0x0011: NAMELIST",
       {"%m_parse_namelist: Error opening file none.txt\n"}},
      {"namelist without the section",
       args({"-n", "nl.txt"}),
       [](const Module&) {
         // The file opens but holds another section, so the expected code is 0x12 and not the 0x11
         // of a file that cannot be opened.
         return Files{{"nl.txt", "&OTHERIN\n x = 1,\n&end\n"}};
       },
       64,
       "0x0012: COULDNOTREAD",
       "0x0012: COULDNOTREAD",
       "0x0011: NAMELIST",
       {}},
      {"names from the namelist, verbose",
       args({"-n", "nl.txt"}),
       namelist(verbose),
       0,
       "",
       "",
       "",
       {"%m_parse_namelist: Namelist File = \tnl.txt\n",
        "%m_parse_args: Input Reference Frame File = \tgrf.tbl\n",
        "%m_error_handler: Exception Handler finished.\n", "%m_exit: Memory Deallocated.\n"}},
      {"-v turns a verbose namelist quiet",
       args({"-n", "nl.txt", "-v"}),
       namelist(verbose),
       0,
       "",
       "",
       "",
       {"exit code 0\n"},
       {"Exception Handler finished"}},
      {"-n alone with an empty namelist section",
       args({"-n", "nl.txt"}),
       namelist({{"Comment", "'nothing named'"}}),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: FOPEN_FAILED",
       "0x0007: REF_FRAME_READ",
       {" read_rf_input table error: open ifile = \n"}},
  };
}

// Rows of the reference frame, the input table and the output table.
std::vector<Row> file_rows() {
  const NamelistItems files = {
      {"REF_FRM_IN", "grf.tbl"}, {"TBL_FILE_IN", "in.tbl"}, {"TBL_FILE_OUT", "out.tbl"}};
  NamelistItems empty_out = files;
  // Index 2 is TBL_FILE_OUT in the list above, so the order of those items matters here.
  empty_out[2].second = "''";
  // Two rows need different messages for the modules: a FITS file that cannot be opened is 0x09 in
  // planetosky and 0x08 in skyflatten, and a bad cell is 0x04 and 0x20. The bad cell is expected
  // under WRITE_TABLE because read_cell reports its failures with that function code. Where
  // out.tbl is listed last, the failed run must leave no output behind, even if the output had
  // already been opened.
  return {
      {"GRF table lacking CRPIX1 and NAXIS2",
       args({"-r", "missing.tbl", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0006: MISSING_KEYWORD",
       "0x0006: MISSING_KEYWORD",
       "0x0007: REF_FRAME_READ",
       {"Missing Keyword CRPIX1 in input REF_FRAME file\n",
        "Missing Keyword NAXIS2 in input REF_FRAME file\n"},
       {"Missing Keyword CRVAL1"},
       {"out.tbl"}},
      {"GRF table whose grid maps nothing",
       args({"-r", "singular.tbl", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0017: INCRT_PARAMS",
       "0x0017: INCRT_PARAMS",
       "0x0007: REF_FRAME_READ",
       {},
       {},
       {"out.tbl"}},
      {"a .fits.gz name is a GRF table",
       args({"-r", "grf.fits.gz", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       0,
       "",
       "",
       "",
       {"exit code 0\n"}},
      {"a .FITS name is a FITS header",
       args({"-r", "grid.FITS", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       0,
       "",
       "",
       "",
       {"exit code 0\n"}},
      {"FITS file cannot be opened",
       args({"-r", "none.fits", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0009: FITSOPEN_FAILED",
       "0x0008: FITSOPEN_FAILED",
       "0x0014: READ_FITS",
       {"Error in opening Fits file [none.fits] \n"}},
      {"three CD elements and no CROTA2",
       args({"-r", "three_cd.fits", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0006: MISSING_KEYWORD",
       "0x0006: MISSING_KEYWORD",
       "0x0014: READ_FITS",
       {"Missing keyword CROTA2 and 4 elements of the CD matrix in the Fits header.\n"}},
      {"three CD elements with CROTA2 and CDELT",
       args({"-r", "three_cd_crota.fits", "-i", "in.tbl", "-o", "out.tbl"}),
       no_files(),
       0,
       "",
       "",
       "",
       {"exit code 0\n"}},
      {"input table cannot be opened",
       args({"-r", "grf.tbl", "-i", "none.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: FOPEN_FAILED",
       "0x0005: READ_TABLE",
       {" read_tbl: input table error: open ifile = none.tbl\n"},
       {},
       {"out.tbl"}},
      {"second required column missing",
       args({"-r", "grf.tbl", "-i", "no_second.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0019: MISSING_COLUMN in input GRFS ",
       "0x0019: MISSING_COLUMN in input GRFS ",
       "0x0005: READ_TABLE",
       {" in input TABLE file\n"},
       {},
       {"out.tbl"}},
      {"output cannot be created",
       args({"-r", "grf.tbl", "-i", "in.tbl", "-o", "no/dir/o.tbl"}),
       no_files(),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: FOPEN_FAILED",
       "0x0006: WRITE_TABLE",
       {" output table error: open file = no/dir/o.tbl\n"}},
      {"an empty output name is refused",
       args({"-n", "nl.txt"}),
       namelist(empty_out),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: FOPEN_FAILED",
       "0x0006: WRITE_TABLE",
       {" output table error: open file = \n"}},
      {"a cell that is no number",
       args({"-r", "grf.tbl", "-i", "not_a_number.tbl", "-o", "out.tbl"}),
       no_files(),
       64,
       "0x0004: TABLE_READ",
       "0x0020: TABLE_READ",
       "0x0006: WRITE_TABLE",
       {" read_geom_input table error: Read Data\n"},
       {},
       {"out.tbl"}},
  };
}

std::string with_module(std::string text, const Module& m) {
  // Each search starts again from the beginning of the text. This ends because neither module name
  // contains "%m", so every pass removes one marker.
  for (std::size_t p = text.find("%m"); p != std::string::npos; p = text.find("%m")) {
    text.replace(p, 2, m.name);
  }
  return text;
}

// Runs one row for one module in a folder of its own, so files left by one run cannot affect the
// next. The checks are EXPECTs, so a wrong exit status does not hide the differences in the text
// that follow.
void run_row(const Row& row, const Module& m) {
  SCOPED_TRACE(m.name + ": " + row.what);
  TempDir dir;
  write_inputs(dir, m);
  for (const auto& [name, text] : row.files(m)) write_text_file(dir.file(name), text);
  auto r = run_program(m.name, row.args(m), dir.path());
  EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
  const std::string& message = m.name == "planetosky" ? row.message_p : row.message_s;
  // An empty message marks a row that should succeed; the two error lines are then not looked for,
  // and the row's function is ignored.
  if (!message.empty()) {
    // The full stop and line end close the match, so an expected message that is only the
    // beginning of the printed one does not pass. This is why the blank at the end of
    // "MISSING_COLUMN in input GRFS " belongs to the expectation.
    EXPECT_NE(r.output.find(m.name + " Error Message      " + message + ".\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find(m.name + " Error in Function  " + row.function + ".\n"),
              std::string::npos)
        << r.output;
  }
  // Each text is searched for in the whole output by itself, so the order of the texts in a row is
  // not checked.
  for (const std::string& s : row.shown) {
    EXPECT_NE(r.output.find(with_module(s, m)), std::string::npos) << s << "\n" << r.output;
  }
  for (const std::string& s : row.not_shown) {
    EXPECT_EQ(r.output.find(with_module(s, m)), std::string::npos) << s << "\n" << r.output;
  }
  for (const std::string& f : row.absent_files) EXPECT_FALSE(exists(dir.file(f))) << f;
  // The program must also print the status it returned, so the printed line and the process's exit
  // status cannot drift apart.
  EXPECT_NE(r.output.find("exit code " + std::to_string(row.exit_status) + "\n"),
            std::string::npos);
}

}  // namespace

TEST(SourceConvertCodes, ArgumentNamelistFrameAndTableCodes) {
  // The 11 set-up rows and 12 file rows, each run through two modules, make 46 program runs.
  for (const auto& table : {setup_rows(), file_rows()}) {
    for (const Row& row : table) {
      run_row(row, kPlanetosky);
      run_row(row, kSkyflatten);
    }
  }
}

// A run without arguments is enough for both checks: source_convert_main prints the banner before
// any step, and the incomplete command line then brings up the usage text.
TEST(SourceConvertCodes, BannersAndUsage) {
  TempDir dir;
  auto p = run_program("planetosky", {}, dir.path());
  // rfind with position 0 can match only at the very start, so a result of 0 means that nothing
  // was printed ahead of the banner.
  EXPECT_EQ(p.output.rfind("Pipeline Module PLANETOSKY Version 2.0\nProcessing time ", 0), 0u);
  auto s = run_program("skyflatten", {}, dir.path());
  EXPECT_EQ(s.output.rfind("Pipeline Module SKYFLATTEN Version 1.8\nProcessing time ", 0), 0u);
  // Follows the row order of the shared parameter table, with the optional heading placed before
  // -v. The comparison is literal, spelling and blanks included, so a change to a usage text there
  // has to be made here as well.
  const std::string usage =
      "Usage:\n\nRequired arguments:\n-n\tNamelist filename\n"
      "-r \tFilename containing the Reference Frame\n-i \tFilename containing the input table\n"
      "-o \tFilename containing the outlput table \nOptional arguments:\n"
      "-v\tPuts the code in verbose mode\n\n";
  EXPECT_NE(p.output.find(usage), std::string::npos) << p.output;
  EXPECT_NE(s.output.find(usage), std::string::npos) << s.output;
}

// Complements the row with the '' name in file_rows: here the name is a single quoted blank, which
// has to be refused in the same way and must not turn into an update of the input in place.
TEST(SourceConvertCodes, EmptyOutputNameLeavesTheInputUntouched) {
  for (const Module* m : {&kPlanetosky, &kSkyflatten}) {
    TempDir dir;
    write_inputs(dir, *m);
    // Taken before the run so that the input can be compared byte for byte afterwards; the exit
    // status alone would not show that the file had been rewritten.
    const std::string before = read_text_file(dir.file("in.tbl"));
    write_text_file(dir.file("nl.txt"), pipeline_namelist(m->section, {{"REF_FRM_IN", "grf.tbl"},
                                                                       {"TBL_FILE_IN", "in.tbl"},
                                                                       {"TBL_FILE_OUT", "' '"}}));
    auto r = run_program(m->name, {"-n", "nl.txt"}, dir.path());
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_EQ(read_text_file(dir.file("in.tbl")), before);
  }
}
