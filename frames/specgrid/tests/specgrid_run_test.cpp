// Runs the built specgrid: the command line and namelist, the failures of
// list and exposure reading with their decoded codes, and that no table is
// written after a failure.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "synth/slit_exposures.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using skyweave::synth::FrameDescription;
using skyweave::synth::pipeline_namelist;
using skyweave::synth::TempDir;
using skyweave::synth::write_list_file;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;
using Exposure = skyweave::synth::SlitExposure;
using skyweave::synth::slit_exposure_frame;
using skyweave::synth::write_exposure_set;

namespace {

// Tests by opening for reading, so a file that cannot be read counts as absent.
bool exists(const std::string& path) { return std::ifstream(path).good(); }

// Kept apart from the syntax message because the setup rows check that a syntax error does not
// also print this one.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
const std::string kSyntax = "parse_args: command line syntax error\n";

std::vector<FrameDescription> good_frames() {
  // Three slit positions on one line, the third at its midpoint, all with PA 0.05, which counts as
  // zero. The failure rows spoil copies of this set, and the successful runs rely on its centre
  // (10.0015, 0.0051) and its length of about 0.010632 deg.
  return {slit_exposure_frame({10.0, 0.0, 0.05}), slit_exposure_frame({10.003, 0.0102, 0.05}),
          slit_exposure_frame({10.0015, 0.0051, 0.05})};
}

// A failing on-source set beside a good off-source set: the run fails and
// neither table is written.
struct FailureRow {
  const char* what;
  std::vector<FrameDescription> on;  // written as on_<k>.fits and on.lis
  std::vector<std::string> extra_args;
  std::string message;   // "0x001c: PROJECTION_FAILS"
  std::string function;  // "0x0014: READ_DATA"
  std::string shown;     // a line the run prints ("" none)
  // Checked only when it is not empty, because searching for an empty string succeeds at once and
  // would fail the row.
  std::string not_shown = "";
};

// Each row starts from a fresh copy of the good set and spoils one property, so the decoded code
// can be traced to that property alone. Where a single exposure is changed it is a later one, and
// the first stays good.
std::vector<FailureRow> failure_rows() {
  std::vector<FailureRow> rows;
  {
    auto frames = good_frames();
    frames[1].ny = 9;
    rows.push_back({"NAXIS2 differs",
                    frames,
                    {},
                    "0x001c: PROJECTION_FAILS",
                    "0x0014: READ_DATA",
                    "read_data: Error reading FITS file "});
  }
  {
    auto frames = good_frames();
    frames[2].nz = 2;
    rows.push_back({"a third axis only in one",
                    frames,
                    {},
                    "0x001c: PROJECTION_FAILS",
                    "0x0014: READ_DATA",
                    "read_data: Error reading FITS file "});
  }
  {
    auto frames = good_frames();
    // One representable step above 0.0005 is a change of about 1e-19, so this row demands an exact
    // comparison of CDELT1 between exposures; any tolerance would let the set pass.
    frames[2].cdelt1 = std::nextafter(frames[0].cdelt1, 1.0);
    rows.push_back({"CDELT1 differs in the last digit",
                    frames,
                    {},
                    "0x001b: UNMATCHED KEYWORD VALUE",
                    "0x0014: READ_DATA",
                    "",
                    "read_data: Error"});
  }
  {
    auto frames = good_frames();
    // The other exposures have CRPIX2 4.5. The mismatch is reported through the decoded code, as
    // for CDELT1, and not as a failed keyword read.
    frames[1].crpix2 = 4.0;
    rows.push_back(
        {"CRPIX2 differs", frames, {}, "0x001b: UNMATCHED KEYWORD VALUE", "0x0014: READ_DATA", ""});
  }
  for (const char* key : {"CROTA2", "PA_SLT", "DEC_SLT"}) {
    auto frames = good_frames();
    // The keyword is missing from the second exposure only, so keywords have to be read from later
    // exposures too and not just from the first.
    frames[1].omit_keywords = {key};
    rows.push_back({key,
                    frames,
                    {},
                    "0x0016: BAD_KEYWORD_READ",
                    "0x0014: READ_DATA",
                    "read_data: Error reading keywords for "});
  }
  {
    auto frames = good_frames();
    // All exposures get 0 so that they still agree with each other; changing just one would make
    // it a mismatch case like the CDELT1 row above.
    for (auto& f : frames) f.cdelt1 = 0.0;
    rows.push_back({"CDELT1 of 0",
                    frames,
                    {},
                    "0x0019: INCRT_PARAMS",
                    "0x0014: READ_DATA",
                    "is not a usable pixel size"});
  }
  return rows;
}

TEST(SpecgridRun, ExposureFailuresWriteNoTable) {
  for (const FailureRow& row : failure_rows()) {
    SCOPED_TRACE(row.what);
    // A new directory for each row keeps a table or list of one row from being seen by the next.
    TempDir dir;
    write_exposure_set(dir, "on", row.on);
    write_exposure_set(dir, "off", good_frames());
    std::vector<std::string> args = {"-ion", "on.lis", "-ioff", "off.lis"};
    // The program runs inside the temporary directory, so the bare list names resolve there and
    // tables with the default prefix GRF would land there.
    ProgramResult r = run_program("specgrid", args, dir.path());
    EXPECT_EQ(r.exit_status, 64) << r.output;
    // The code and its name are matched together up to the full stop and line end, so a right
    // number with a wrong decoded name also fails.
    EXPECT_NE(r.output.find("specgrid Error Message      " + row.message + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("specgrid Error in Function  " + row.function + ".\n"),
              std::string::npos)
        << r.output;
    if (!row.shown.empty()) {
      EXPECT_NE(r.output.find(row.shown), std::string::npos) << r.output;
    }
    if (!row.not_shown.empty()) {
      EXPECT_EQ(r.output.find(row.not_shown), std::string::npos) << r.output;
    }
    EXPECT_FALSE(exists(dir.file("GRF_on.tbl")));
    // The off-source set is good, yet its table must be absent too: a failure in one set has to
    // stop the output of both.
    EXPECT_FALSE(exists(dir.file("GRF_off.tbl")));
    EXPECT_NE(r.output.find("exit code 64\n"), std::string::npos);
  }
}

struct SetupRow {
  const char* what;
  std::vector<std::string> args;
  // Written after the good on-source set, so a row can replace on.lis with its own content, as the
  // row with nope.fits does.
  std::vector<std::pair<std::string, std::string>> files;  // written first
  std::string message, function;
  std::vector<std::string> shown;
  std::vector<std::string> not_shown = {};
};

// Each row gives the arguments and files of one run that must stop with status 64. The rows follow
// the order of the work, roughly from the command line through the lists to the exposures and the
// output table, and the function name shows how far the run got.
std::vector<SetupRow> setup_rows() {
  // Some rows use a later failure as proof that an earlier oddity was tolerated: -ix and -q are
  // followed by a list that does not exist, so FOPEN_FAILED in GET_FLIST shows that parsing went
  // on. Only -q prints the unknown argument line. In the namelist section row the file names
  // SPECGRD instead of SPECGRID, so the section is not found.
  return {
      {"no argument",
       {},
       {},
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing, "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"}},
      {"bare word: syntax error, no required check",
       {"on.lis"},
       {},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax},
       {kMissing}},
      {"-ion without its value",
       {"-ion"},
       {},
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"only -o and -e",
       {"-o", "x", "-e", "2"},
       {},
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"namelist without list names",
       {"-n", "sg.nl"},
       {{"sg.nl", pipeline_namelist("SPECGRID", {{"EDGE", "2.0"}})}},
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"other -i words pass without a value",
       {"-ix", "-ion", "nope.lis"},
       {},
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: nope.lis\n"},
       {"unknown argument"}},
      {"unknown letter",
       {"-q", "-ion", "nope.lis"},
       {},
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {"specgrid_parse_args: unknown argument\n"}},
      {"empty list file",
       {"-ioff", "off.lis"},
       {{"off.lis", ""}},
       "0x0010: FILE_READ",
       "0x0006: GET_FLIST",
       {"No images found in input list file off.lis\n"}},
      {"exposure file missing",
       {"-ion", "on.lis"},
       {{"on.lis", "nope.fits\n"}},
       "0x0011: FOPEN_FAILED",
       "0x0014: READ_DATA",
       {"Error in opening file [nope.fits]\n"}},
      {"namelist section missing",
       {"-n", "sg.nl", "-ion", "on.lis"},
       {{"sg.nl", pipeline_namelist("SPECGRD", {{"EDGE", "2.0"}})}},
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST",
       {}},
      {"output table cannot be created",
       {"-ion", "on.lis", "-o", "nodir/GRF"},
       {},
       "0x0011: FOPEN_FAILED",
       "0x0011: COMPUTE_RESULTS",
       {"Error in opening Output  Table File nodir/GRF_on.tbl\n"}},
  };
}

TEST(SpecgridRun, SetupFailures) {
  for (const SetupRow& row : setup_rows()) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    write_exposure_set(dir, "on", good_frames());
    // Must come after the exposure set is written, or the good on.lis would overwrite the row's
    // own version.
    for (const auto& f : row.files) write_text_file(dir.file(f.first), f.second);
    ProgramResult r = run_program("specgrid", row.args, dir.path());
    EXPECT_EQ(r.exit_status, 64) << r.output;
    EXPECT_NE(r.output.find("specgrid Error Message      " + row.message + ".\n"),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("specgrid Error in Function  " + row.function + ".\n"),
              std::string::npos)
        << r.output;
    for (const std::string& s : row.shown) EXPECT_NE(r.output.find(s), std::string::npos) << s;
    // For the bare word this shows that a syntax error ends parsing before the check for required
    // input.
    for (const std::string& s : row.not_shown) EXPECT_EQ(r.output.find(s), std::string::npos) << s;
    EXPECT_FALSE(exists(dir.file("GRF_on.tbl")));
  }
}

TEST(SpecgridRun, NamelistRunWithOptionOverride) {
  TempDir dir;
  write_exposure_set(dir, "off", good_frames());
  // Only the off-source list is named, so the run must work without an on-source set. The prefix
  // nl is there to be overridden by -o, while EDGE and verbose have no option on the command line
  // and must take effect from the file.
  write_text_file(dir.file("sg.nl"),
                  pipeline_namelist("SPECGRID", {{"Comment", "'spectral grids'"},
                                                 {"IMAGE_OFF_FNAMES_IN", "'off.lis'"},
                                                 {"GRF_FNAME_OUT", "'nl'"},
                                                 {"EDGE", "3.0"},
                                                 {"verbose", "1"}}));
  ProgramResult r = run_program("specgrid", {"-n", "sg.nl", "-o", "cl"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Searching backwards from position 0 can match only at the start, so this checks that the
  // output begins with the banner.
  EXPECT_EQ(r.output.rfind("Pipeline Module SPECGRID  Version 1.4\nProcessing time ", 0), 0u);
  // These lines need verbose output. Type 0 is the off-source set, i counts from 0 so 2 is the
  // third exposure, and the centre 10.0015, 0.0051 is the midpoint of the line. The prefix line
  // must show cl, the value from the command line.
  for (const char* line : {"specgrid_parse_namelist: Namelist File = \tsg.nl\n",
                           "specgrid_parse_args: Input list of off-source BCD's = \toff.lis\n",
                           "specgrid_parse_args: Output GRF File Prefix \tcl \n",
                           "specgrid_parse_args: margin edge e \t3.000000 \n", "type 0\n",
                           "i 2 Image image[", "ramore 10.001500 decmore 0.005100\n",
                           "specgrid_error_handler: Exception Handler finished.\n",
                           "specgrid_exit: Memory Deallocated.\n", "exit code 0\n"}) {
    EXPECT_NE(r.output.find(line), std::string::npos) << line;
  }
  EXPECT_EQ(r.output.find("Error Message"), std::string::npos);
  EXPECT_TRUE(exists(dir.file("cl_off.tbl")));
  // Without this check a run that wrote under both prefixes would pass.
  EXPECT_FALSE(exists(dir.file("nl_off.tbl")));
  EXPECT_FALSE(exists(dir.file("cl_on.tbl")));
  const std::string table = skyweave::synth::read_text_file(dir.file("cl_off.tbl"));
  // The margin shows in the size: 100 pixels plus 0.010632 / 0.0005 = 21.26 for the line plus 3
  // arcsec = 1.67 pixels gives 122.93, cut to 122. With no margin it would be 121.
  EXPECT_NE(table.find("\\int   NAXIS1 = 122\n"), std::string::npos) << table;
}

// -v toggles the namelist's verbose: a quiet run.
TEST(SpecgridRun, VerboseToggle) {
  TempDir dir;
  write_exposure_set(dir, "on", good_frames());
  write_text_file(dir.file("sg.nl"), pipeline_namelist("SPECGRID", {{"verbose", "1"}}));
  // The namelist has already switched verbose on, so a flag that merely set it would leave the run
  // talking; the test passes only if -v inverts the value.
  ProgramResult r = run_program("specgrid", {"-n", "sg.nl", "-ion", "on.lis", "-v"}, dir.path());
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The two searches cover different stages, the echo of the arguments and the report of the
  // on-source set, which is type 1.
  EXPECT_EQ(r.output.find("specgrid_parse_args: "), std::string::npos);
  EXPECT_EQ(r.output.find("type 1\n"), std::string::npos);
  // The quiet run must still do its work, here under the default prefix because neither the
  // namelist nor the command line gives one.
  EXPECT_TRUE(exists(dir.file("GRF_on.tbl")));
}

}  // namespace
