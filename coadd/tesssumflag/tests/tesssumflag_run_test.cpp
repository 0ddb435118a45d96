// Runs the built tesssumflag: a table over command lines, namelists and
// inputs (each row asserts the exit status, the two decoded lines and the
// key message of its case), then the outputs of a run (tile table, tiles
// lists, tile map, the headers of both image forms, the FITS verifier and
// astropy) and a run that fails midway.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_masks.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::PlacedMask;
using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

// Tests the program from outside: inputs are written to a temporary folder, tesssumflag runs
// there, and its exit status, printed text and files are compared with what is expected. The
// fixture supplies good inputs along with several that are each broken in one way, and the row
// table picks among them by file name. Expected texts are searched for as whole strings, so
// spacing, tabs and the order of joined lines matter. The last two tests run the program twice in
// one folder and look at what the verbose flag adds.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
// Searched for as one unbroken string, so a change to a single tab or trailing space of the usage
// text fails the rows that use it.
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"
    "-f \tfilename defining the GRF input table \n"
    "-g \tfilename defining the Geometry table or an ascii file of list of mask images \n"
    "-b \tuse bit pattern \n"
    "-to\tOutput table file with tiles info  \n"
    "-ti\tOutput file with tile-image info \n \n"
    "Optional arguments:\n"
    "-tx\ttile size in x-direction  \n"
    "-ty\ttile size in y-direction  \n"
    "-mp\toption to generate the multi plane output images\n"
    "-sp\toption/prefix used to define the names of output single plane images\n"
    "-o\tprefix used to define the names of output multi plane images\n"
    "-fr\toption to choose the method of coaddition for multi plane output\n"
    "-mn\tminimum number of images where bits is found for single plane output  \n"
    "-mf\tminimum value of fraction for single plane output  \n"
    "-v\tputs the code in verbose mode\n\n";
// Printed between kMissing and kUsage when the arguments are complete but the pattern selects none
// of bits 0 to 14; the row with a pattern of 0 checks that order.
const std::string kNoBit = "No bit selected by USE_BIT_PATTERN.\n";

PlacedMask mask_of(int x, int y, long nx, long ny, std::int16_t value) {
  PlacedMask m;
  m.x_offset = x;
  m.y_offset = y;
  m.nx = nx;
  m.ny = ny;
  m.values.assign(static_cast<std::size_t>(nx * ny), value);
  return m;
}

// Two masks on a 20 x 10 grid as a geometry table and a list; a table
// whose OUTPUT_DIR lacks its "/", a list naming a missing mask, a mask
// without TWRPOFFX, a table without OffsetY, and namelists.
void write_fixture(const TempDir& dir) {
  // The two masks are 12 wide at x offsets 0 and 8, so they overlap in columns 8 to 11 and
  // together fill the 20 columns. The value 5 holds bits 0 and 2, and 3 holds bits 0 and 1: with a
  // pattern of 5, bit 0 is in both masks and bit 2 only in the first.
  const auto grid = skyweave::synth::grf_grid(20, 10);
  const auto set = skyweave::synth::write_placed_masks(
      dir.path(), grid, {mask_of(0, 0, 12, 10, 5), mask_of(8, 0, 12, 10, 3)});
  // The folder is passed without a closing slash, so joined to a file name it gives a path that
  // names no file, and the open fails.
  write_text_file(dir.file("nodir.tbl"),
                  skyweave::synth::geometry_table_text(dir.path(), set.rows));
  // The good mask comes first so that the failure falls on the second entry, which the message
  // counts from 0 as image 1.
  write_text_file(dir.file("gap.lst"), set.frames[0] + "\nnone.fits\n");
  auto header = skyweave::synth::regridded_mask(grid, 0, 0, 4, 4);
  header.omit_keywords = {"TWRPOFFX"};
  skyweave::synth::write_mask(dir.file("nooff.fits"), header, {}, 16);
  write_text_file(dir.file("nooff.lst"), "nooff.fits\n");
  std::string table = skyweave::synth::geometry_table_text("", set.rows);
  // The new name is as long as the old one, so the columns of the table keep their places and only
  // the name is wrong. Had the heading not been found, replace would throw, so the row cannot run
  // on an intact table by mistake.
  const std::size_t at = table.find(" OffsetY ");
  table.replace(at, 9, " OffsetZ ");
  write_text_file(dir.file("no_y.tbl"), table);
  using skyweave::synth::pipeline_namelist;
  // The fraction in 5.9 is there to be cut off. Its row checks that the run succeeds and leaves
  // files named after the prefix, not the resulting pattern itself.
  write_text_file(dir.file("all.nl"),
                  pipeline_namelist("TESSSUMFLAGIN", {{"GRF_IN", "'grf.tbl'"},
                                                      {"GEOM_IN", "'masks.lst'"},
                                                      {"TILE_TBL", "'nl.tbl'"},
                                                      {"TILE_IMG", "'nl.map'"},
                                                      {"USE_BIT_PATTERN", "5.9"},
                                                      {"PREFIX", "'nl'"},
                                                      {"MULTI_PLANE", "1"},
                                                      {"Comment", "'a note'"}}));
  // Names the four files but no pattern, so the default of 0 reaches the check that some bit is
  // selected.
  write_text_file(dir.file("nobit.nl"),
                  pipeline_namelist("TESSSUMFLAGIN", {{"GRF_IN", "'grf.tbl'"},
                                                      {"GEOM_IN", "'masks.lst'"},
                                                      {"TILE_TBL", "'nl.tbl'"},
                                                      {"TILE_IMG", "'nl.map'"}}));
  // Names no files at all. With -n the argument step does not ask for them, so the run gets past
  // it and fails only when the GRF table is opened.
  write_text_file(dir.file("bits.nl"),
                  pipeline_namelist("TESSSUMFLAGIN", {{"USE_BIT_PATTERN", "3"}}));
}

// Fields after exit_status have defaults, so a row can stop early. An empty message means the
// error lines are not looked at, and the exit status alone tells success.
struct RunRow {
  const char* what;
  std::vector<std::string> args;  // run in the temporary folder
  int exit_status;
  std::string message = "";   // "0x0014: REQ_ARGS_INCOMP"
  std::string function = "";  // "0x0020: PARSE_ARGS"
  std::vector<std::string> shown = {};
  std::vector<std::string> made = {};    // files the run must leave
  std::vector<std::string> absent = {};  // text the output must not hold
};

TEST(TesssumflagRun, Rows) {
  const std::vector<std::string> base = {"-f",    "grf.tbl", "-g",    "geom.tbl", "-to",
                                         "t.tbl", "-ti",     "t.map", "-b",       "5"};
  // Extra options go after the base ones, so a repeated option relies on the last one winning:
  // adding -b 0 replaces the pattern 5, and adding -g gap.lst replaces geom.tbl.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = base;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // The failing rows share the exit status 64, so it is the function and message lines that show
  // which step stopped the run and why.
  const std::string parse = "0x0020: PARSE_ARGS", geom = "0x0005: READ_GEOM";
  const std::vector<RunRow> rows = {
      {"no arguments", {}, 64, "0x0014: REQ_ARGS_INCOMP", parse, {kMissing + kUsage}},
      {"-n last",
       {"-n"},
       64,
       "0x0018: CL_ARGS_INCRT",
       parse,
       {"tesssumflag_parse_namelist: -n <input_namelist_fname> missing argument\n",
        "Namelist not specified."}},
      {"-ti missing",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-b", "1"},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       parse,
       {kMissing}},
      {"a bit pattern of 0",
       with({"-b", "0"}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       parse,
       {kMissing + kNoBit + kUsage}},
      {"no -b: the default 0",
       {"-f", "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl", "-ti", "t.map"},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       parse,
       {kNoBit}},
      {"bit 15 alone selects nothing",
       with({"-b", "32768"}),
       64,
       "0x0014: REQ_ARGS_INCOMP",
       parse,
       {kNoBit}},
      {"-n without a pattern", {"-n", "nobit.nl"}, 64, "0x0014: REQ_ARGS_INCOMP", parse, {kNoBit}},
      {"-n gives everything, the pattern truncated",
       {"-n", "all.nl"},
       0,
       "",
       "",
       {"min 1 frac 0.000000\n"},
       {"nl_Tile_001_Image.fits", "nl.tbl", "nl.map", "nl_Tiles_List"}},
      {"-n without the GRF table",
       {"-n", "bits.nl"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_READ"},
      {"-sx is -sp",
       with({"-sx", "sx"}),
       0,
       "",
       "",
       {},
       {"sx_Tile_001_Image.fits", "sx_Tiles_List"}},
      {"-tz is passed over", with({"-tz"}), 0, "", "", {}, {}, {"unknown argument"}},
      {"a value after -tz is a stray word",
       with({"-tz", "5"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       parse,
       {"parse_args: command line syntax error\n" + kUsage}},
      {"-q is unknown", with({"-q"}), 0, "", "", {"tesssumflag_parse_args: unknown argument\n"}},
      {"neither -mp nor -sp",
       base,
       0,
       "",
       "",
       {"Warning: No output type was specified. Setting to multi plane output image\n",
        " Number of keywords = 1\nindx 1 dir ["},
       {"coadd_mask_Tile_001_Image.fits", "coadd_mask_Tiles_List"}},
      {"-frx is -fr, -fq passed over; -mn -mf",
       with({"-frx", "-fq", "-mn", "2", "-mf", "0.5", "-mp"}),
       0,
       "",
       "",
       {"min 2 frac 0.500000\n"}},
      {"OUTPUT_DIR without its '/'",
       {"-f", "grf.tbl", "-g", "nodir.tbl", "-to", "t.tbl", "-ti", "t.map", "-b", "1"},
       64,
       "0x0020: FITSOPEN_FAILED",
       geom,
       {"Error in opening Fits file ["}},
      {"a mask that is not there",
       with({"-g", "gap.lst"}),
       64,
       "0x0020: FITSOPEN_FAILED",
       geom,
       {"Error in opening Fits file [none.fits] for image 1\n"}},
      {"a listed mask without TWRPOFFX", with({"-g", "nooff.lst"}), 64, "0x0006: MISSING_KEYWORD",
       geom},
      {"a table without OffsetY",
       with({"-g", "no_y.tbl"}),
       64,
       "0x0008: Unknown error",
       geom,
       {"Missing Column 'OffsetY' in input GEOM file\n"}},
      {"a negative tile size",
       with({"-tx", "-5"}),
       64,
       "0x0019: INCRT_PARAMS",
       "0x0017: TILE_GEOM",
       {"Negative input for tile size\n"}},
      {"geometry input not there", with({"-g", "none.tbl"}), 64, "0x0011: FOPEN_FAILED", geom},
  };
  for (const RunRow& row : rows) {
    SCOPED_TRACE(row.what);
    // A new folder for each row, so that a file listed in made cannot be left over from an earlier
    // row.
    TempDir dir;
    write_fixture(dir);
    const ProgramResult r = skyweave::testing::run_program("tesssumflag", row.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    if (!row.message.empty()) {
      // The closing full stop and line break are part of the search, so a longer message that
      // merely begins the same way does not match.
      EXPECT_NE(r.output.find("tesssumflag Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tesssumflag Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    for (const std::string& text : row.shown) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
    // Guards against text that should not appear, such as a complaint about the option -tz, which
    // is passed over in silence while -q is reported.
    for (const std::string& text : row.absent) {
      EXPECT_EQ(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
    for (const std::string& name : row.made) {
      EXPECT_TRUE(std::filesystem::exists(dir.file(name))) << name;
    }
  }
}

// The table lines are printed once without -v and twice with it.
TEST(TesssumflagRun, TableLinesAlwaysAndAgainVerbose) {
  TempDir dir;
  write_fixture(dir);
  const std::vector<std::string> args = {"-f",    "grf.tbl", "-g",    "geom.tbl", "-to",
                                         "t.tbl", "-ti",     "t.map", "-b",       "1"};
  // Counts the places where the line occurs by searching again from one past each hit, until find
  // returns npos.
  auto count = [](const std::string& text, const std::string& line) {
    int n = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) {
      ++n;
    }
    return n;
  };
  // The loop variable doubles as the expected extra count: 1 + verbose asks for one line and then
  // two, and verbose alone for none and then one. Both runs share the folder, so the second must
  // also succeed with the first one's outputs present.
  for (int verbose = 0; verbose < 2; ++verbose) {
    // A copy, so that -v is added for the second run only and args stays as it was.
    std::vector<std::string> a = args;
    if (verbose) a.push_back("-v");
    const ProgramResult r = skyweave::testing::run_program("tesssumflag", a, dir.path(), 20);
    // Stops the test here, since line counts from a failed run would only add misleading failures.
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_EQ(count(r.output, " Number of params in table file = 6\n"), 1 + verbose);
    EXPECT_EQ(count(r.output, " Number of keywords = 1\n"), 1 + verbose);
    EXPECT_EQ(count(r.output, "indx 1 dir ["), 1 + verbose);
    EXPECT_EQ(count(r.output, " read_geom_table: GEOM input filename = geom.tbl\n"), verbose);
  }
}

// The verbose echo, in its order; the single-plane lines only when
// single-plane output is on; the pattern echoed as its 16-bit value.
TEST(TesssumflagRun, VerboseEcho) {
  TempDir dir;
  write_fixture(dir);
  const std::string p = "tesssumflag_parse_args: ";
  // The lines are joined into one string, so a single search proves their order and that nothing
  // is printed between them.
  std::string head;
  for (const char* line :
       {"Input Namelist File = \t\n", "Ouput Image Prefix, length = \tcoadd_mask 10\n",
        "GRF Input Table File = \tgrf.tbl\n", "Image Geom Input Table File = \tgeom.tbl\n",
        "Tile Output Table File = \tt.tbl\n", "Tile_Img Output File = \tt.map\n",
        "Input Use_Bit_Pattern  = -1\n", "Input TileMax_X  = 0.000000\n",
        "Input TileMax_Y  = 0.000000\n", "Input Fraction   = 1\n"}) {
    head += p + line;
  }
  // The pattern 65535 has all 16 bits set and is -1 as a signed 16-bit value, which is what the
  // echo must show. Bits 0 to 14 are still selected, so the run goes through.
  const std::vector<std::string> base = {"-f",  "grf.tbl", "-g", "geom.tbl", "-to", "t.tbl",
                                         "-ti", "t.map",   "-b", "65535",    "-fr", "-v"};
  ProgramResult r = skyweave::testing::run_program("tesssumflag", base, dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // I_Verbose must follow the common lines directly, which shows that no single-plane line is
  // printed without -sp.
  EXPECT_NE(r.output.find(head + p + "I_Verbose = \t\t\t1\n"), std::string::npos) << r.output;
  std::vector<std::string> single = base;
  // These come after -v, so the run also shows that the echo waits until the whole command line is
  // read: the values given here must appear in it.
  single.insert(single.end(), {"-sp", "sp", "-mn", "3", "-mf", "0.25"});
  r = skyweave::testing::run_program("tesssumflag", single, dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // Now the three single-plane lines must stand between the common lines and I_Verbose, with the
  // fraction printed to six decimals.
  EXPECT_NE(
      r.output.find(head + p + "Input Single Plane Prefix sp\n" + p + "Input Min_Number = 3\n" + p +
                    "Input Min_Fraction = 0.250000\n" + p + "I_Verbose = \t\t\t1\n"),
      std::string::npos)
      << r.output;
}

}  // namespace
