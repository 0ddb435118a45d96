// Runs the built tesssum over rows of command line, namelist, lists and
// frames; each row asserts the exit status, the two decoded lines and the
// key message of its case.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::fits_card;
using skyweave::synth::PlacedFrame;
using skyweave::synth::RegriddedSet;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

// Drives tesssum through a table of cases, each run in its own temporary folder. For a row,
// write_row_files puts down the placed frames with their tables and lists, lets the fixture alter
// them, and then adds the row's own files. The program runs inside that folder with the row's
// arguments, and its exit status and output are compared with what the row expects. Rows that also
// care about the result carry a check, which reads pixels or files back from the folder after the
// run.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
// Expected when an option that needs a value is the last word; a required option left out
// altogether gives kMissing instead.
const std::string kSyntax = "parse_args: command line syntax error\n";
// The opening of kWholeUsage, for rows that need to see that the usage was printed but not its
// full wording.
const std::string kUsage = "Usage:\n\nRequired arguments:\n";
// Matched byte for byte, odd spaces included, so a change to the program's usage text has to be
// repeated here. It is joined to kMissing in the first row, which also fixes that the usage
// follows the message directly.
const std::string kWholeUsage =
    "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"
    "-f \tfilename defining the GRF input table \n"
    "-g \tfilename defining the Geometry input table \n"
    "-to\tOutput table file with tiles info  \n-ti\tOutput file with tile-image info \n \n"
    "Optional arguments:\n-tx\ttile size in x-direction  \n-ty\ttile size in y-direction  \n"
    "-tu\ttile unc img list file    \n-ts\ttile std unc img list file    \n"
    "-uu\toption to use input uncs in the computation of coadded images.\n"
    "-u\tfilename containing the list of input uncertainty images.\n"
    "\tThis is required if '-uu' is specified.\n"
    "-c\tfilename containing the list of input coverage images\n"
    "-int_time\toption to define integration time keyword in upper case\n"
    "-o\tprefix used to define the names of output images\n"
    "-p\tadditional output in FITS header for skyweave pipeline\n"
    "-v\tputs the code in verbose mode\n\n";
const std::string kUpper = "\nKeyword must be input in upper case\n\n";
// Looked for in both directions: -q has to produce it, while -uux, -ux and -integ must not.
const std::string kUnknown = "tesssum_parse_args: unknown argument\n";

// Builds a frame of constant value, sigma and full coverage, so expected pixels can be worked out
// by hand. The integration time follows from the x offset: offsets 2 and 4 give EXPTIME 4 and 6,
// which makes a time-weighted mean differ from a plain one.
PlacedFrame frame(int x, int y, long nx, long ny, float value, float sigma) {
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = y;
  f.nx = nx;
  f.ny = ny;
  f.values.assign(static_cast<std::size_t>(nx * ny), value);
  f.uncs.assign(f.values.size(), sigma);
  f.covs.assign(f.values.size(), 1.0f);
  f.extra_cards = {fits_card("EXPTIME", 2.0 + x, "integration time")};
  return f;
}

// Two overlapping frames on a 20 x 10 grid: values 1 (sigma 1) and 4
// (sigma 2), so the inverse-variance mean where both lie is 1.6.
struct Fixture {
  // The frames share columns 4 to 7 and rows 4 to 6. There the plain mean is (1 + 4) / 2 = 2.5,
  // while the inverse-variance mean is (1 * 1 + 4 * 0.25) / 1.25 = 1.6, so one pixel tells which
  // weighting was used.
  std::vector<PlacedFrame> frames = {frame(2, 3, 6, 4, 1.0f, 1.0f), frame(4, 4, 8, 5, 4.0f, 2.0f)};
  // Called once the frames are on disk, with the paths of the written set, so that a row can
  // overwrite or add files before the run.
  std::function<void(const TempDir&, const RegriddedSet&)> after;
};

using Files = std::vector<std::pair<std::string, std::string>>;

// One case of the table. Rows fill the members by position, so their order matters and a skipped
// member in the middle needs an empty placeholder; the defaults let a row stop early. A row that
// ends before the fixture gets the two overlapping frames.
struct RunRow {
  const char* what;
  std::vector<std::string> args;  // run in the temporary folder
  int exit_status;
  std::string message = "";  // "0x0014: REQ_ARGS_INCOMP"; "" for exit 0
  std::string function = "";
  std::vector<std::string> shown = {};
  // Texts that must be absent from the output, for telling apart cases that could end alike.
  std::vector<std::string> not_shown = {};
  Files files = {};
  Fixture fixture = {};
  std::function<void(const TempDir&)> check = nullptr;
};

const std::vector<std::string> kRequired = {"-f",  "grf.tbl", "-g",  "geom.tbl",
                                            "-to", "t.tbl",   "-ti", "t.map"};

// Puts the extra words after the required ones, so run({"-tx"}) really ends in an option without
// its value.
std::vector<std::string> run(std::vector<std::string> more) {
  std::vector<std::string> args = kRequired;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string nl(const skyweave::synth::NamelistItems& items) {
  return skyweave::synth::pipeline_namelist("TESSSUMIN", items);
}

// Takes a flat index, row * 20 + column on the 20-pixel-wide grid. The file name is fixed, so a
// row using it must keep the default prefix and expect a successful run.
double image_pixel(const TempDir& dir, long i) {
  return skyweave::synth::read_fits_image(dir.file("coadd_Tile_001_Image.fits")).pixels[i];
}

// GRF pixel (5, 5) lies in both frames: tile pixel 5 * 20 + 5 of the one tile.
constexpr long kBoth = 105;

// Builds the table afresh on each call. Pixel checks at kBoth separate the weightings: 2.5 means
// the uncertainties were not used, 1.6 means they were, and 2.8 means integration time was the
// weight. Failing rows name both the message and the function that reported it, so an error raised
// at another step does not pass.
std::vector<RunRow> rows() {
  // Longer than the 255 characters that the list reader's message gives as its limit.
  const std::string l300(300, 'x');
  return {
      {"no argument at all",
       {},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing + kWholeUsage}},
      {"-n alone, namelist without GRF_IN: the GRF step fails",
       {"-n", "s.nl"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_READ",
       {" read_grf_input table error: open ifile = \n"},
       {kMissing},
       {{"s.nl", nl({{"GEOM_IN", "geom.tbl"}})}}},
      {"namelist section followed by a newline",
       {"-n", "s.nl"},
       0,
       "",
       "",
       {},
       {},
       {{"s.nl", nl({{"GRF_IN", "grf.tbl"},
                     {"GEOM_IN", "geom.tbl"},
                     {"TILE_TBL", "t.tbl"},
                     {"TILE_IMG", "t.map"}})}},
       {},
       [](const TempDir& d) { EXPECT_NEAR(image_pixel(d, kBoth), 2.5, 1e-6); }},
      {"-tx as last word",
       run({"-tx"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax, kUsage}},
      {"-to as last word",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-ti", "t.map", "-to"},
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax}},
      {"-ti missing",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl"},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"-uux sets USE_UNC",
       run({"-u", "uncs.lst", "-uux"}),
       0,
       "",
       "",
       {},
       {kUnknown},
       {},
       {},
       [](const TempDir& d) { EXPECT_NEAR(image_pixel(d, kBoth), 1.6, 1e-6); }},
      {"-ux is ignored",
       run({"-u", "uncs.lst", "-ux"}),
       0,
       "",
       "",
       {},
       {kUnknown},
       {},
       {},
       [](const TempDir& d) { EXPECT_NEAR(image_pixel(d, kBoth), 2.5, 1e-6); }},
      {"-integ is ignored", run({"-integ", "-v"}), 0, "", "", {}, {kUnknown, "Integration Time"}},
      {"-q: unknown, the run goes on", run({"-q"}), 0, "", "", {kUnknown}},
      {"-tu without -u",
       run({"-tu", "u.lst"}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {"Unc Fits are missing; required input not complete.\n\n", kUsage}},
      {"keyword in lower case is taken in upper case",
       run({"-int_time", "exptime", "-v"}),
       0,
       "",
       "",
       {"tesssum_parse_args: Integration Time Keyword = EXPTIME\n"},
       {"Warning:Keyword"},
       {},
       {},
       [](const TempDir& d) {
         // The weights are the EXPTIME values 4 and 6, giving 28 / 10 = 2.8 rather than the
         // unweighted 2.5.
         EXPECT_NEAR(image_pixel(d, kBoth), (1.0 * 4 + 4.0 * 6) / 10.0, 1e-6);
       }},
      {"keyword with an underscore and a digit",
       run({"-int_time", "EXP_T2"}),
       0,
       "",
       "",
       {"Warning:Keyword EXP_T2 not found"}},
      {"keyword with another character",
       run({"-int_time", "EXP.TIME"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kUpper}},
      {"keyword with another character, verbose",
       run({"-int_time", "EXP.TIME", "-v"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kUpper}},
      {"TWRPOFFX without TWRPOFFY",
       {"-f", "grf.tbl", "-g", "f.lst", "-to", "t.tbl", "-ti", "t.map"},
       64,
       "0x0006: MISSING_KEYWORD",
       "0x0005: READ_GEOM",
       {},
       {},
       {},
       {{frame(2, 3, 6, 4, 1.0f, 1.0f)},
        [](const TempDir& d, const RegriddedSet& s) {
          // Same place and size as the intact frame, 6 x 4 = 24 pixels, so the left-out keyword is
          // the one difference in placement between the two.
          auto f = skyweave::synth::regridded_frame(s.grid, 2, 3, 6, 4);
          f.omit_keywords = {"TWRPOFFY"};
          skyweave::synth::write_float_image(d.file("b.fits"), f, std::vector<float>(24, 1));
          // Here -g is given a list of frame files instead of a geometry table, so the placement
          // has to come from the headers. The intact frame is listed first.
          write_text_file(d.file("f.lst"), s.frames[0] + "\n" + d.file("b.fits") + "\n");
        }}},
      {"frame of another size than its row",
       run({}),
       64,
       "0x001c: UNMATCHED DIMS IN INPUT FITS FILES",
       "0x0005: READ_GEOM",
       {"# 2 File image size does not match with the data in the input geom file\n"},
       {},
       {},
       {Fixture{}.frames,
        [](const TempDir&, const RegriddedSet& s) {
          // The geometry table still says 8 x 5 for this frame; the file now holds 8 x 6 = 48
          // pixels. Index 1 is the second frame, hence "# 2" in the message.
          auto f = skyweave::synth::regridded_frame(s.grid, 4, 4, 8, 6);
          skyweave::synth::write_float_image(s.frames[1], f, std::vector<float>(48, 1));
        }}},
      {"uncertainty image of another size",
       run({"-u", "uncs.lst"}),
       64,
       "0x001c: UNMATCHED DIMS IN INPUT FITS FILES",
       "0x0005: READ_GEOM",
       {"# 1 File Unc image size does not match with the data in the in put geom file\n"},
       {},
       {},
       {Fixture{}.frames,
        [](const TempDir&, const RegriddedSet& s) {
          // One row more than the 6 x 4 frame it belongs to, so 30 pixels; index 0 is reported as
          // "# 1".
          auto f = skyweave::synth::regridded_frame(s.grid, 2, 3, 6, 5);
          skyweave::synth::write_float_image(s.uncs[0], f, std::vector<float>(30, 1));
        }}},
      {"uncertainty list one short",
       run({"-u", "short.lst"}),
       64,
       "0x0009: UNMATCHED NUMBER OF FILES",
       "0x0005: READ_GEOM",
       {},
       {},
       {{"short.lst", "unc_1.fits\n"}}},
      {"coverage list one short",
       run({"-c", "short.lst"}),
       64,
       "0x0009: UNMATCHED NUMBER OF FILES",
       "0x0005: READ_GEOM",
       {"Number of coverage files 1 is less than the number of frames 2\n"},
       {},
       {{"short.lst", "cov_1.fits\n"}}},
      {"coverage list one longer",
       run({"-c", "long.lst"}),
       0,
       "",
       "",
       {},
       {},
       {{"long.lst", "cov_1.fits\ncov_2.fits\ncov_1.fits\n"}}},
      {"a list line of 300 characters",
       run({"-u", "long.lst"}),
       64,
       "0x0012: COULDNOTREAD",
       "0x0006: GET_FLIST",
       {"get_flist: line 2 of list long.lst is longer than 255 characters\n"},
       {},
       {{"long.lst", "unc_1.fits\n" + l300 + "\n"}}},
      {"a frame list line of 300 characters",
       {"-f", "grf.tbl", "-g", "f.lst", "-to", "t.tbl", "-ti", "t.map"},
       64,
       "0x0012: COULDNOTREAD",
       "0x0005: READ_GEOM",
       {"line 1 of list f.lst"},
       {},
       {{"f.lst", l300}}},
      {"a geometry table without its filename column",
       run({}),
       64,
       "0x0008: Unknown error",
       "0x0005: READ_GEOM",
       {"Missing Column 'filename' in input GEOM file\n"},
       {},
       {{"geom.tbl", "|image_id|ImageX|ImageY|OffsetX|OffsetY|\n|i|i|i|i|i|\n"}}},
      {"a GRF without a usable grid",
       run({}),
       64,
       "0x0019: INCRT_PARAMS",
       "0x0004: GRF_READ",
       {"GRF table grf.tbl does not define a usable grid\n"},
       {},
       {},
       {Fixture{}.frames,
        [](const TempDir& d, const RegriddedSet&) {
          // Replaces the NAXIS1 line with a zero and keeps the rest of the table. The cut relies
          // on NAXIS1 standing before NAXIS2 and drops whatever lies between them. If the NAXIS2
          // text were not found, substr would throw std::out_of_range.
          const std::string text = skyweave::synth::read_text_file(d.file("grf.tbl"));
          write_text_file(d.file("grf.tbl"), text.substr(0, text.find("\\int  NAXIS1")) +
                                                 "\\int  NAXIS1 = 0\n" +
                                                 text.substr(text.find("\\int  NAXIS2")));
        }}},
      {"negative tile size",
       run({"-ty", "-3"}),
       64,
       "0x0019: INCRT_PARAMS",
       "0x0017: TILE_GEOM",
       {"Negative input for tile size\n"}},
      {"the tile table over the GRF table",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "grf.tbl", "-ti", "t.map"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0011: COMPUTE_RESULTS",
       {"Error in opening Output Tile Table File grf.tbl\n"},
       {},
       {},
       {},
       [](const TempDir& d) {
         // rfind with position 0 can match at the very start alone, so 0 means the table still
         // begins with its own first line and was not replaced by a tile table.
         EXPECT_EQ(skyweave::synth::read_text_file(d.file("grf.tbl")).rfind("\\char PROJTYPE", 0),
                   0u);
       }},
      {"a prefix too long for the tile names",
       run({"-o", std::string(240, 'p')}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"output name longer than 255 characters"}},
  };
}

// Writes in three layers, and the order matters: the fixture's hook needs the set returned by
// write_placed_frames, and the row's files come last so they can replace a generated one, as the
// row with its own geom.tbl does.
void write_row_files(const TempDir& dir, const RunRow& row) {
  const RegriddedSet set = skyweave::synth::write_placed_frames(
      dir.path(), skyweave::synth::grf_grid(20, 10), row.fixture.frames);
  if (row.fixture.after) row.fixture.after(dir, set);
  for (const auto& [name, text] : row.files) write_text_file(dir.file(name), text);
}

TEST(TesssumRun, Rows) {
  for (const RunRow& row : rows()) {
    // A new folder per row, so tiles or tables left by one run cannot satisfy the next row's
    // checks.
    TempDir dir;
    write_row_files(dir, row);
    const ProgramResult r = skyweave::testing::run_program("tesssum", row.args, dir.path());
    // Keeps death by a signal apart from an ordinary non-zero exit.
    EXPECT_EQ(r.term_signal, 0) << row.what;
    EXPECT_EQ(r.exit_status, row.exit_status) << row.what << "\n" << r.output;
    if (row.exit_status != 0) {
      // The closing full stop and newline are part of the match, so a longer message that merely
      // starts the same way does not pass.
      EXPECT_NE(r.output.find("tesssum Error Message      " + row.message + ".\n"),
                std::string::npos)
          << row.what << "\n"
          << r.output;
      EXPECT_NE(r.output.find("tesssum Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << row.what << "\n"
          << r.output;
    } else {
      // Warnings and the unknown-argument line are allowed in a successful run; a decoded error
      // line is not.
      EXPECT_EQ(r.output.find("Error Message"), std::string::npos) << row.what << r.output;
    }
    // Each text may stand anywhere in the output; their order relative to one another is not
    // tested.
    for (const std::string& s : row.shown) {
      EXPECT_NE(r.output.find(s), std::string::npos) << row.what << ": " << s << "\n" << r.output;
    }
    for (const std::string& s : row.not_shown) {
      EXPECT_EQ(r.output.find(s), std::string::npos) << row.what << ": " << s;
    }
    // Runs while the row's folder still exists, since dir is destroyed at the end of this pass.
    if (row.check) row.check(dir);
  }
}

}  // namespace
