// Runs the built tesswarp over rows of command line, namelist and list
// files, and checks what the set-up steps of its run chain report.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::NamelistItems;
using skyweave::synth::pipeline_namelist;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;

// The table fills this aggregate by position, so the member order is part of every row, and a new
// member belongs at the end with a default. Rows may leave off trailing members, but one that
// expects success and also lists shown strings has to spell out the two empty strings in between.
struct RunRow {
  const char* what;
  // File names here are relative, so they meet the names in files only because the program is run
  // in that folder.
  std::vector<std::string> args;            // run in the temporary folder
  // A text equal to kFrame becomes a real image; any other text is written as it stands. A name
  // used in args but left out here is how a row tests a missing file, as with nope.fits.
  Files files;                              // written there first (name, text)
  // Checked twice by check_row: against the status of the process and against the "exit code" line
  // the program prints.
  int exit_status;                          // 0 or 64
  // Also selects the branch in check_row: empty means that no "Error Message" may appear at all.
  // Give it without the closing full stop, which check_row adds.
  std::string message = "";                 // e.g. "0x0014: REQ_ARGS_INCOMP"; "" when status 0
  // Read only when message is set, so the two are filled in together.
  std::string function = "";                // e.g. "0x0020: PARSE_ARGS"
  // Each string is searched for from the start of the output, so their order in the list is not
  // checked.
  std::vector<std::string> shown = {};      // each must appear in the output
  // Matched as substrings, so a short entry forbids a lot: the bare kEcho prefix rules out every
  // echoed setting.
  std::vector<std::string> not_shown = {};  // none may appear
  // Zero is a real expectation, hence -1 for unchecked. In the rows that set it, a syntax error
  // and a missing-input report account for one usage text each, so a run with both expects 2.
  int usage_count = -1;                     // times the usage text appears; -1 unchecked
};

// Expected with REQ_ARGS_INCOMP, which is also the final code when a syntax error was reported in
// the same run. The debug rows show the product check behind it: "-de 3" leaves y at -1, giving -3
// and this text; y = 4 from the namelist gives 12 and only the syntax error stays; "-1 0" gives 0
// and passes; "-1 5" gives -5 and is refused.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
// Expected alone with CL_ARGS_INCRT when the required input is otherwise complete. Several rows
// put kMissing in not_shown to prove that the two reports are separate.
const std::string kSyntax = "parse_args: command line syntax error\n";
// Prefix of the lines that echo the settings. Rows expecting them turn verbose on, by -v or by the
// namelist, and the row that does both expects none. The echo shows the value after conversion:
// GRID_RATIO 2.9 is expected as "Input Grid Ratio 2", with the fraction cut off. It is also
// expected in runs that then fail on a syntax error, which is how rows see that ALPHA kept its
// value.
const std::string kEcho = "tesswarp_parse_args: ";

// Wraps items in the section that tesswarp reads. String values must bring their own single
// quotes, as in "'x.fits'". Rows about a wrong section, a missing comma or a cut-off marker do not
// use it, because they need control of the exact text.
std::string nl(const NamelistItems& items) { return pipeline_namelist("TESSWARPIN", items); }

// A file text that stands for a small real FITS frame: the runs that pass
// their set-up go on to regrid it.
const std::string kFrame = "<a small FITS frame>";
// Needs kFrame to be built first; globals in one source file are initialized from top to bottom,
// so keep this definition below it.
const Files kImage = {{"x.fits", kFrame}};

// Creates one fixture, choosing between plain text and a generated image by the text alone.
void write_fixture(const std::string& path, const std::string& text) {
  // The whole string is compared, so even the empty text of the empty namelist row takes the text
  // route.
  if (text != kFrame) {
    write_text_file(path, text);
    return;
  }
  // Fields not set here keep their defaults. The row giving both rest RA and Dec relies on this
  // frame having no moving-object keywords, so adding them would change its expected error.
  skyweave::synth::FrameDescription f;
  f.nx = 12;
  f.ny = 10;
  f.background = 5.0;
  skyweave::synth::write_frame(path, f);
}

// The list rows name a GRF table that is not there: their set-up passes and
// the GRF update stops the run.
const std::string kNoGrf = "0x0011: FOPEN_FAILED";
// Reaching this step proves that the lists were accepted. The frames they name, such as a.fits,
// are not written either, yet the expected failure is the GRF one, so the names are only collected
// before it. The verbose rows show how: "a.fits" has 6 characters and gives maxflen 6,
// "last_frame.fits" gives 15, and an empty line still counts as an entry, making Num_Images 3 for
// two real names.
const std::string kGrfStep = "0x0004: GRF_UPDATE";

// Takes its argument by value, so the row's own list can be extended in place. The image goes in
// front and is therefore written first.
Files with_image(Files more) {
  more.insert(more.begin(), kImage.begin(), kImage.end());
  return more;
}

// At 300 characters it exceeds the 255 that the program's message gives as the limit, and it
// serves as namelist value, namelist key and option value. The parentheses matter: with braces,
// 300 would be taken as a character and not compile.
const std::string kLong(300, 'q');

std::vector<RunRow> run_rows() {
  // Where a rule has a limit, neighbouring rows usually hold both sides of it, for example method
  // 2 with and without a drizzle factor. When behaviour changes, look for the partner row as well.
  return {
      {"no argument at all",
       {},
       {},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing, "Usage:\n\nRequired arguments:\n", "-v\tputs the code in verbose mode\n\n"},
       {"Information only"},
       1},
      {"-n without its file",
       {"-n"},
       {},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {"tesswarp_parse_namelist: -n <input_namelist_fname> missing argument\n",
        "tesswarp_parse_namelist: Information only: Namelist not specified.\n", kSyntax, kMissing},
       {},
       2},
      {"-n without its file, image given",
       {"-id", "x.fits", "-n"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax},
       {kMissing},
       1},
      {"bare word and nothing required",
       {"stray"},
       {},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kSyntax, kMissing},
       {},
       2},
      {"single FITS image, no GRF: accepted",
       {"-id", "x.fits"},
       kImage,
       0,
       "",
       "",
       {"Time = "},
       {"Error Message", "Usage:"},
       0},
      {"missing image file",
       {"-id", "nope.fits"},
       {},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: nope.fits\n"}},
      {"namelist file missing",
       {"-id", "x.fits", "-n", "nope.nl"},
       kImage,
       64,
       "0x0011: FOPEN_FAILED",
       "0x001c: NAMELIST",
       {"tesswarp_parse_namelist: Error opening file nope.nl\n"}},
      {"empty namelist file",
       {"-id", "x.fits", "-n", "tw.nl"},
       with_image({{"tw.nl", ""}}),
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST",
       {"tesswarp_parse_namelist: Could not read from file tw.nl\n"}},
      {"section missing",
       {"-id", "x.fits", "-n", "tw.nl"},
       with_image({{"tw.nl", pipeline_namelist("TESSSUMIN", {{"verbose", "1"}})}}),
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST",
       {},
       {"Could not read"}},
      {"marker in the last characters",
       {"-id", "x.fits", "-n", "tw.nl"},
       with_image({{"tw.nl", "&TESSWARPIN"}}),
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST"},
      {"longer marker word matches",
       {"-n", "tw.nl"},
       with_image({{"tw.nl", "&TESSWARPINX\n IMAGE_FNAMES_IN = 'x.fits',\n&end\n"}}),
       0,
       "",
       ""},
      {"written namelist: every item read",
       {"-n", "tw.nl"},
       with_image({{"tw.nl", nl({{"verbose", "1"},
                                 {"INTERP_METHOD", "3"},
                                 {"GRID_RATIO", "2.9"},
                                 {"IMAGE_FNAMES_IN", "'x.fits'"}})}}),
       0,
       "",
       "",
       {"tesswarp_parse_namelist: Namelist File = \ttw.nl\n",
        kEcho + "Input Image List File = \tx.fits\n", kEcho + "Input Grid Ratio 2\n",
        kEcho + "I_Verbose = \t\t\t1\n", "tesswarp_exit: Memory Deallocated.\n"}},
      {"item before the closing & without comma is lost",
       {"-n", "tw.nl"},
       with_image({{"tw.nl", "&TESSWARPIN\n IMAGE_FNAMES_IN = 'x.fits'\n&end\n"}}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"first character of an item is skipped",
       {"-n", "tw.nl"},
       with_image({{"tw.nl", "&TESSWARPIN,IMAGE_FNAMES_IN='x.fits',\n&end\n"}}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"key twice: last wins; option wins over both",
       {"-n", "tw.nl", "-o", "opt", "-v"},
       with_image({{"tw.nl", nl({{"IMAGE_FNAMES_IN", "'x.fits'"},
                                 {"IMAGE_OUT_PRE", "'one'"},
                                 {"IMAGE_OUT_PRE", "'two'"},
                                 {"ALPHA", "0.25"},
                                 {"ALPHA", "0.75"},
                                 {"INTERP_METHOD", "4"}})}}),
       0,
       "",
       "",
       {kEcho + "Ouput Image Prefix = \topt\n", kEcho + "Alpha =  0.750000 \n"}},
      {"namelist verbose 1 then -v: quiet",
       {"-n", "tw.nl", "-v"},
       with_image({{"tw.nl", nl({{"verbose", "1"}, {"IMAGE_FNAMES_IN", "'x.fits'"}})}}),
       0,
       "",
       "",
       {},
       {kEcho, "Exception Handler finished"}},
      {"namelist value longer than its field",
       {"-id", "x.fits", "-n", "tw.nl"},
       with_image({{"tw.nl", nl({{"IMAGE_OUT_PRE", "'" + kLong + "'"}})}}),
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST",
       {"tesswarp_parse_namelist: value of IMAGE_OUT_PRE longer than 255 characters\n"}},
      {"namelist key longer than its field",
       {"-id", "x.fits", "-n", "tw.nl"},
       with_image({{"tw.nl", nl({{kLong, "1"}})}}),
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST"},
      {"option value longer than its field",
       {"-id", "x.fits", "-o", kLong},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"-a last: syntax error, ALPHA kept",
       {"-id", "x.fits", "-in", "4", "-v", "-a"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax, kEcho + "Alpha =  -0.500000 \n"}},
      {"a number that does not parse is refused, ALPHA kept",
       {"-id", "x.fits", "-int", "4", "-a", "abc", "-v"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"tesswarp_parse_args: value of -a is not a number: abc\n", kSyntax,
        kEcho + "Alpha =  -0.500000 \n"}},
      // x is read, y stays -1: the syntax error, then the debug product check.
      {"-de with one number at the end",
       {"-id", "x.fits", "-de", "3"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kSyntax, kMissing},
       {},
       2},
      {"-de with one number, y from the namelist",
       {"-n", "tw.nl", "-de", "3"},
       with_image({{"tw.nl", nl({{"IMAGE_FNAMES_IN", "'x.fits'"}, {"DEBUG_Y", "4"}})}}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax},
       {kMissing},
       1},
      {"-debug -1 0 passes", {"-id", "x.fits", "-debug", "-1", "0"}, kImage, 0, "", ""},
      {"-de -1 5: product negative",
       {"-id", "x.fits", "-de", "-1", "5"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"-t other: unknown and consumes",
       {"-id", "x.fits", "-tq", "5"},
       kImage,
       0,
       "",
       "",
       {"tesswarp_parse_args: unknown argument\n"},
       {kSyntax}},
      {"-t other as last argument",
       {"-id", "x.fits", "-tq"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"tesswarp_parse_args: unknown argument\n", kSyntax}},
      {"-i other: silent, value is a bare word",
       {"-id", "x.fits", "-iq", "5"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax},
       {"unknown argument"}},
      {"unknown second character",
       {"-id", "x.fits", "-z"},
       kImage,
       0,
       "",
       "",
       {"tesswarp_parse_args: unknown argument\n"}},
      {"value after a switch is a bare word",
       {"-id", "x.fits", "-v", "3"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"-Cx is -C",
       {"-id", "x.fits", "-Cx", "-v"},
       kImage,
       0,
       "",
       "",
       {kEcho + "Conserve_Flux \t ON\n"}},
      {"-c needs exactly two characters",
       {"-id", "x.fits", "-cz", "cov", "-v"},
       kImage,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kEcho + "Ouput Cov Suffix = \t\n"}},
      {"method 2 without drizzle factor",
       {"-id", "x.fits", "-in", "2"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"method 2 with drizzle factor",
       {"-id", "x.fits", "-in", "2", "-df", "0.5", "-v"},
       kImage,
       0,
       "",
       "",
       {kEcho + "Input Drizzle factor 0.500000\n"}},
      {"method 3 with grid ratio 0 refused",
       {"-id", "x.fits", "-in", "3", "-gr", "0"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"method 9 refused",
       {"-id", "x.fits", "-in", "9"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"method 0 refused",
       {"-id", "x.fits", "-in", "0"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"method 5 without free-form table",
       {"-id", "x.fits", "-in", "5"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"rest RA without rest Dec",
       {"-id", "x.fits", "-mvr", "10.5"},
       kImage,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      // The frame has no moving-object keywords: the set-up passes and the
      // geometry step refuses the replacement.
      {"rest RA and Dec",
       {"-id", "x.fits", "-mvr", "10.5", "-mvd", "-3"},
       kImage,
       64,
       "0x0009: WCS_IMG",
       "0x0013: GEOM_TRANS",
       {"geom_trans: Error in moving_object_pointing for image x.fits\n"}},
      // A spectral frame has no grid of its own: without a spectral GRF
      // table the two-plane set-up refuses it.
      {"method 4 spectral: no rescaling in wavelength; no spectral table",
       {"-id", "x.fits", "-in", "4", "-s", "-mr2", "2", "-ms2", "0.5", "-v"},
       kImage,
       64,
       "0x0008: TWO_PLANE_ERROR",
       "0x0013: GEOM_TRANS",
       {"Warning: No rescaling allowed along the wavelength domain. Resetting to full pixel "
        "size.\n\n",
        kEcho + "Input Mosaic Pixel Size  = 0.000000  0.000000\n",
        kEcho + "Input Mosaic Pixel Ratio  = 1.000000 1.000000\n", kEcho + "SED MELK flag \t1\n",
        "geom_trans: Error initializing Two Plane  structure for image x.fits\n"}},
      {"list without GRF table refused",
       {"-id", "in.lst"},
       {{"in.lst", "a.fits\n"}},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"list, last line without newline",
       {"-id", "in.lst", "-fi", "g.tbl", "-v"},
       {{"in.lst", "a.fits\nlast_frame.fits"}},
       64,
       kNoGrf,
       kGrfStep,
       {" get_list: file containing images fits names in.lst\n", "maxflen 6 \n",
        "i 0 image[a.fits]\n", "maxflen 15 \n", "i 1 image[last_frame.fits]\n",
        "Num_Images = 2\n"}},
      {"list with an empty line",
       {"-id", "in.lst", "-fi", "g.tbl", "-v"},
       {{"in.lst", "a.fits\n\nb.fits\n"}},
       64,
       kNoGrf,
       kGrfStep,
       {"i 1 image[]\n", "i 2 image[b.fits]\n", "Num_Images = 3\n"}},
      {"x.FITS is a list",
       {"-id", "x.FITS", "-fi", "g.tbl", "-v"},
       {{"x.FITS", "a.fits\n"}},
       64,
       kNoGrf,
       kGrfStep,
       {"i 0 image[a.fits]\n", "Num_Images = 1\n"}},
      {"x.FITS without GRF table is a list: refused",
       {"-id", "x.FITS"},
       {{"x.FITS", "a.fits\n"}},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS"},
      {"x.fits.gz is a list",
       {"-id", "x.fits.gz", "-fi", "g.tbl", "-v"},
       {{"x.fits.gz", "a.fits\nb.fits\n"}},
       64,
       kNoGrf,
       kGrfStep,
       {"Num_Images = 2\n"}},
      {"uncertainty list one name short",
       {"-id", "in.lst", "-iu", "unc.lst", "-fi", "g", "-v"},
       {{"in.lst", "a.fits\nb.fits\n"}, {"unc.lst", "ua.fits\n"}},
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       "0x0006: GET_FLIST",
       {"Num of files in the file unc.lst does not match with with number of images\n"}},
      {"uncertainty list matching",
       {"-id", "in.lst", "-iu", "unc.lst", "-fi", "g", "-v"},
       {{"in.lst", "a.fits\nb.fits\n"}, {"unc.lst", "ua.fits\nub.fits"}},
       64,
       kNoGrf,
       kGrfStep,
       {"i 1 Unc image[ub.fits]\n"}},
      {"PMASK list for a single image holds two names",
       {"-id", "x.fits", "-p", "pm.lst"},
       with_image({{"pm.lst", "m1.fits\nm2.fits\n"}}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       "0x0006: GET_FLIST",
       {},
       {"does not match"}},
      // Not opened by the list step; the frame input then finds it missing.
      {"PMASK single FITS is not opened",
       {"-id", "x.fits", "-p", "absent.fits"},
       kImage,
       64,
       "0x0011: FOPEN_FAILED",
       "0x0005: READ_MASK",
       {" read_data: Warning there is no absent.fits!!\n"},
       {"cannot open file"}},
      {"DMASK single FITS must exist",
       {"-id", "x.fits", "-d", "absent.fits"},
       kImage,
       64,
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: absent.fits\n"}},
      {"BMASK list count mismatch",
       {"-id", "x.fits", "-b", "bm.lst", "-v"},
       with_image({{"bm.lst", "b1.fits\nb2.fits\n"}}),
       64,
       "0x0004: UNMATCHED NUMBER OF FILES",
       "0x0006: GET_FLIST",
       {"Num of files for Bmask does not match with with number of images\n"}},
  };
}

// Counts overlapping matches too: "aa" is found twice in "aaa". The usage heading cannot overlap
// itself, so for it this is the plain number of copies.
int count_of(const std::string& text, const std::string& part) {
  int n = 0;
  // Stepping by one always moves forward, and a start position beyond the end makes find return
  // npos, so the loop ends even for an empty part.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// Uses only EXPECT checks, which record a failure and carry on, so one run reports everything
// wrong with a row and later rows are still tried.
void check_row(const RunRow& row) {
  // Adds the row's description to each failure raised until the function returns; without it the
  // failures of different rows would look alike.
  SCOPED_TRACE(row.what);
  // Local to the call because rows reuse names such as tw.nl with different contents.
  TempDir dir;
  // All inputs have to be in place before the program starts.
  for (const auto& [name, text] : row.files) write_fixture(dir.file(name), text);
  ProgramResult r = run_program("tesswarp", row.args, dir.path());
  const std::string& out = r.output;
  // A process killed by a signal has no meaningful exit status, so this is checked ahead of it.
  // Streaming the output shows the full run next to any failure.
  EXPECT_EQ(r.term_signal, 0) << out;
  EXPECT_EQ(r.exit_status, row.exit_status) << out;
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // banner is the first thing printed.
  EXPECT_EQ(out.rfind("Pipeline Module TESSWARP Version 6.2\nProcessing time ", 0), 0u) << out;
  // The newline ends the number, so an expected 6 would not be satisfied by 64.
  EXPECT_NE(out.find("exit code " + std::to_string(row.exit_status) + "\n"), std::string::npos)
      << out;
  // Required of failing runs as well as successful ones.
  EXPECT_NE(out.find("Time = "), std::string::npos) << out;
  if (row.message.empty()) {
    EXPECT_EQ(out.find("Error Message"), std::string::npos) << out;
  } else {
    // The spacing and the closing full stop are part of the match, so the row's code and name must
    // be complete.
    EXPECT_NE(out.find("tesswarp Error Message      " + row.message + ".\n"), std::string::npos)
        << out;
    // The same message can come from several steps: 0x0011: FOPEN_FAILED is expected from
    // GET_FLIST, NAMELIST, GRF_UPDATE and READ_MASK. Only this line tells them apart.
    EXPECT_NE(out.find("tesswarp Error in Function  " + row.function + ".\n"), std::string::npos)
        << out;
  }
  // The string that was not found is printed before the output, since the trace names only the
  // row.
  for (const std::string& s : row.shown)
    EXPECT_NE(out.find(s), std::string::npos) << s << "\n" << out;
  for (const std::string& s : row.not_shown)
    EXPECT_EQ(out.find(s), std::string::npos) << s << "\n" << out;
  // Skips rows that left the default of -1, while 0 still demands that no usage text appears.
  if (row.usage_count >= 0) {
    EXPECT_EQ(count_of(out, "Usage:\n\n"), row.usage_count) << out;
  }
}

// All rows form a single test, so a test filter cannot pick one of them; the trace text identifies
// the row that failed. The vector returned by run_rows lives until the loop ends, which keeps each
// row reference valid.
TEST(TesswarpRun, SetUpStepsOverTable) {
  for (const RunRow& row : run_rows()) check_row(row);
}

}  // namespace
