// tessshape run as a program: its set-up, GRF, tile and frame failures with
// their messages and codes, and the tables of a successful run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frames/tessshape/tests/tessshape_tables.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

using namespace skyweave::synth;
using namespace skyweave::testing;
using tessshape_testing::grf_lines;
using tessshape_testing::GrfLines;
using tessshape_testing::IntTable;
using tessshape_testing::read_int_table;
using tessshape_testing::write_grf_table;

namespace {

// Expected texts are matched as substrings of the program's output, so spacing, tabs and line ends
// count. The run without arguments must show both this message and the usage text, whereas a
// syntax error must show the usage text without this message.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
const std::string kSyntax = "parse_args: command line syntax error\n";
const std::string kUsage = "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n";

// One small frame at the grid's centre, one far off it.
void write_inputs(const TempDir& dir, GrfLines grf = grf_lines(150.0, 2.0, 60, 40, 1.0, 0.0)) {
  // The table goes in under the fixed name grid.tbl, which lets a test call write_grf_table again
  // afterwards to replace it.
  write_grf_table(dir, "grid.tbl", grf);
  FrameDescription on, off;
  on.nx = on.ny = 10;
  off.nx = off.ny = 10;
  // One degree of right ascension is about 3600 pixels of one arcsecond here. The default grid
  // reaches only 30 pixels from its centre along x, and the 500-pixel grid of the tables test only
  // 250, so this frame misses both.
  off.ra = 151.0;
  write_frame(dir.file("on.fits"), on);
  write_frame(dir.file("off.fits"), off);
  // The list holds bare names because the program is run with the temporary directory as its
  // working directory. Messages that quote a frame name therefore show it without a path.
  write_list_file(dir.file("images.lst"), {"on.fits", "off.fits"});
}

// One program run and what it must print. An empty message means that success is expected, and
// function is then not looked at. The two trailing lists have defaults, so a row may leave them
// out.
struct RunRow {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::pair<std::string, std::string>> files;  // written after the inputs
  bool partial_grf;  // grid.tbl lacks NAXIS2, CRPIX1 and CDELT2
  int exit_status;
  std::string message;   // "0x0006: MISSING_KEYWORD"; "" for status 0
  std::string function;  // "0x0004: GRF_UPDATE"
  std::vector<std::string> shown = {};
  std::vector<std::string> not_shown = {};
};

// The failure rows follow the steps of a run: arguments, GRF table, tiles, lists, then frames.
// Each of them expects status 64, so only the message and function codes tell the failures apart.
// Where both codes are shared, as for the two incomplete command lines, the shown texts add the
// difference.
std::vector<RunRow> run_rows() {
  const std::vector<std::string> base = {"-i", "images.lst", "-f", "grid.tbl"};
  // Appends to a copy, so the options of one row do not leak into the next.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = base;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // Some rows depend on the default inputs. The value 0.001 for -ms1 is positive while the grid's
  // CDELT1 is negative, and uncs.lst names one file against two images. A GRF name absent from the
  // command line is an incomplete argument list, but absent from a namelist it fails later, when
  // the table is opened. A stray word is a syntax error, while an unknown option is only reported
  // and the run still ends with status 0.
  return {
      {"no argument at all",
       {},
       {},
       false,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing, kUsage}},
      {"image list without GRF table",
       {"-i", "images.lst"},
       {},
       false,
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"syntax error ends the step at once",
       with({"stray"}),
       {},
       false,
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {kSyntax, kUsage},
       {kMissing}},
      {"namelist without GRF_IN",
       {"-n", "ts.nl"},
       {{"ts.nl", pipeline_namelist("TESSSHAPEIN", {{"IMAGE_FNAMES_IN", "images.lst"}})}},
       false,
       64,
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_UPDATE",
       {" read_grf_input table error: open ifile = \n"}},
      {"three keywords missing",
       base,
       {},
       true,
       64,
       "0x0006: MISSING_KEYWORD",
       "0x0004: GRF_UPDATE",
       {"Missing Keyword CRPIX1 in input GRF file\nMissing Keyword CDELT2 in input GRF file\n"
        "Missing Keyword NAXIS2 in input GRF file\n"}},
      {"pixel size of the wrong sign",
       with({"-ms1", "0.001"}),
       {},
       false,
       64,
       "0x0007: WRONG PIXEL SIZE INPUT",
       "0x0004: GRF_UPDATE"},
      {"negative tile size",
       with({"-ty", "-5"}),
       {},
       false,
       64,
       "0x0019: INCRT_PARAMS",
       "0x0017: TILE_GEOM",
       {"Negative input for tile size\n"}},
      {"list file missing",
       {"-i", "nope.lst", "-f", "grid.tbl"},
       {},
       false,
       64,
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: nope.lst\n"}},
      {"uncertainty list too short",
       with({"-u", "uncs.lst"}),
       {{"uncs.lst", "a.fits\n"}},
       false,
       64,
       "0x001d: UNMATCHED_LIST",
       "0x0006: GET_FLIST"},
      {"frame file missing",
       base,
       {{"images.lst", "on.fits\nnope.fits\n"}},
       false,
       64,
       "0x0011: FOPEN_FAILED",
       "0x0014: READ_DATA",
       {"geom_trans:Error in opening FITS File for nope.fits\n"}},
      {"frame without WCS",
       base,
       {{"images.lst", "flat.fits\n"}},
       false,
       64,
       "0x0009: WCS_IMG",
       "0x0013: GEOM_TRANS",
       {"geom_trans: Error initializing WCS structure for image flat.fits\n"}},
      {"verbose run",
       with({"-v"}),
       {},
       false,
       0,
       "",
       "",
       {"tessshape_parse_args: I_Verbose = \t\t\t1\n",
        " grf_updat_table: GRF input filename = ", "nx ny 60 40 tsizex y 0 0\n",
        " geo_trans: Transforming image  [on.fits]\n", "2-plane init 1 \n",
        " Image projected successfully\n", "Projection  to reference frame fails for off.fits\n",
        "tessshape_error_handler: Exception Handler finished.\n",
        "tessshape_exit: Memory Deallocated.\n"}},
      {"-r on frames without refined pointing", with({"-r"}), {}, false, 0, "", ""},
      {"unknown option and unknown variants",
       with({"-zz", "-mq", "-tq"}),
       {},
       false,
       0,
       "",
       "",
       {"tessshape_parse_args: unknown argument\n"}},
  };
}

// Runs every row in a fresh directory, so files left by one run cannot affect another. The checks
// are EXPECTs under a trace of the row's name, so one failing row does not hide the rest.
TEST(TessshapeRun, SetUpAndFailureRows) {
  // Built once and shared by the rows that set partial_grf. Erasing by keyword name removes the
  // whole line from the table, not just its value.
  GrfLines partial = grf_lines(150.0, 2.0, 60, 40, 1.0, 0.0);
  for (const char* k : {"NAXIS2", "CRPIX1", "CDELT2"}) partial.erase(k);
  for (const RunRow& row : run_rows()) {
    SCOPED_TRACE(row.what);
    TempDir dir;
    write_inputs(dir);
    // This and the row's own files must come after write_inputs, because they overwrite what it
    // wrote: a row can supply its own images.lst in place of the default one.
    if (row.partial_grf) write_grf_table(dir, "grid.tbl", partial);
    for (const auto& f : row.files) write_text_file(dir.file(f.first), f.second);
    // A FITS image without world coordinates.
    FrameDescription flat;
    // Both the projection types and the CD matrix have to go along with the reference values, so
    // that nothing is left to build a WCS from. The file is written for every row but only read
    // where images.lst names it.
    flat.omit_keywords = {"CTYPE1", "CTYPE2", "CRVAL1", "CRVAL2", "CRPIX1",
                          "CRPIX2", "CD1_1",  "CD1_2",  "CD2_1",  "CD2_2"};
    write_frame(dir.file("flat.fits"), flat);
    const ProgramResult r = run_program("tessshape", row.args, dir.path());
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    // The exit code line is required of successful runs too, and it must agree with the status the
    // process returned.
    EXPECT_NE(r.output.find("exit code " + std::to_string(row.exit_status) + "\n"),
              std::string::npos);
    if (row.message.empty()) {
      EXPECT_EQ(r.output.find("Error Message"), std::string::npos) << r.output;
    } else {
      // The closing full stop and line end make the match cover the code's whole text, not just
      // its beginning.
      EXPECT_NE(r.output.find("tessshape Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tessshape Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    for (const std::string& s : row.shown) EXPECT_NE(r.output.find(s), std::string::npos) << s;
    for (const std::string& s : row.not_shown) EXPECT_EQ(r.output.find(s), std::string::npos) << s;
  }
}

// Follows one grid through margin, rescaling and tiling and checks the three tables and the image
// list that come out. The numbers build on each other: 500 + 2 * 10 = 520 columns, doubled to 1040
// by the ratio, which the tiles then divide.
TEST(TessshapeRun, TablesOfARunWithMarginRescalingAndTiles) {
  TempDir dir;
  write_inputs(dir, grf_lines(150.0, 2.0, 500, 400, 1.0, 12.3));
  // Replaces the default list, so the one frame left is the one that misses the grid.
  write_list_file(dir.file("images.lst"), {"off.fits"});
  write_text_file(dir.file("ts.nl"),
                  pipeline_namelist("TESSSHAPEIN", {{"IMAGE_FNAMES_IN", "images.lst"},
                                                    {"GRF_IN", "grid.tbl"},
                                                    {"PREFIX", "mosaic"},
                                                    {"MARGIN", "10"},
                                                    {"RATIO_1", "2"},
                                                    {"TILEMAX_X", "300"},
                                                    {"TILEMAX_Y", "400"}}));
  // The command line wins over the namelist: no tiling along y.
  const ProgramResult r = run_program("tessshape", {"-n", "ts.nl", "-ty", "0"}, dir.path());
  // Fatal, because everything below reads files that only a completed run leaves behind.
  ASSERT_EQ(r.exit_status, 0) << r.output;

  // The grid: 520 x 420 with the same CRPIX, then x halved in pixel size.
  const std::string grf = read_text_file(dir.file("mosaic_grf.tbl"));
  // CRPIX1 starts at 500 / 2 + 0.5 = 250.5. Halving the pixel size maps it to 2 * 250.5 - 0.5 =
  // 500.5, since pixel centres lie on whole numbers, and not to 501. CDELT1 goes from -1/3600 to
  // -1/7200 = -0.000138889, while the y axis keeps its scale and CRPIX2.
  for (const char* line : {"\\char comment = Output from Tessshape\n", "\\char PROJTYPE = 'TAN'\n",
                           "\\real  CRVAL1 = 150.000000\n", "\\real  CRPIX1 = 500.500000\n",
                           "\\real  CRPIX2 = 200.500000\n", "\\real  CROTA2 = 12.300000\n",
                           "\\int   NAXIS1 = 1040\n", "\\int   NAXIS2 = 420\n",
                           "\\real  CDELT1 = -0.000138889\n", "\\real  CDELT2 =  0.000277778\n"}) {
    EXPECT_NE(grf.find(line), std::string::npos) << line << "\nin\n" << grf;
  }
  EXPECT_EQ(grf.find("CTYPE"), std::string::npos);
  EXPECT_EQ(grf.find("EQUINOX"), std::string::npos);

  // 1040 / 300 = 3, remainder 140 not above 150: 346, 346, 348.
  const IntTable tiles = read_int_table(dir.file("mosaic_Tile.tbl"));
  EXPECT_EQ(tiles.columns,
            (std::vector<std::string>{"Tile_id", "ImageX", "ImageY", "OffsetX", "OffsetY"}));
  EXPECT_EQ(tiles.keywords.at("NumberTiles"), "3");
  // Three tiles of 346 columns cover 1038 of the 1040, and the last takes the 2 left over. Each
  // offset is the sum of the widths before it, so 346 + 346 = 692, and 692 + 348 ends exactly at
  // 1040.
  EXPECT_EQ(tiles.rows, (std::vector<std::array<int, 5>>{
                            {1, 346, 420, 0, 0}, {2, 346, 420, 346, 0}, {3, 348, 420, 692, 0}}));
  // The table headers hold the grid used, as the GRF record has it.
  for (const auto& t : {tiles, read_int_table(dir.file("mosaic_Int_Img.tbl"))}) {
    // The values are compared as text, so the number of decimals is checked as well. A keyword
    // that is absent makes at() throw, which fails the test.
    EXPECT_EQ(t.keywords.at("NAXIS1"), "1040");
    EXPECT_EQ(t.keywords.at("NAXIS2"), "420");
    EXPECT_EQ(t.keywords.at("CRPIX1"), "500.500000");
    EXPECT_EQ(t.keywords.at("CROTA2"), "12.300000");
    EXPECT_EQ(t.keywords.at("CDELT1"), "-0.000138889");
    EXPECT_EQ(t.keywords.at("PROJTYPE"), "TAN");
    // The spelling differs from the Tessshape of the GRF table's comment line above, and each is
    // matched exactly.
    EXPECT_EQ(t.keywords.at("comment"), "Output from TessShape");
  }
  // The only frame is off the grid: counted, but no row and an empty list.
  const IntTable placed = read_int_table(dir.file("mosaic_Int_Img.tbl"));
  // NumberImages follows the input list and not the rows, so 1 beside an empty table is the
  // expected result.
  EXPECT_EQ(placed.keywords.at("NumberImages"), "1");
  EXPECT_TRUE(placed.rows.empty());
  EXPECT_EQ(read_text_file(dir.file("mosaic_images.lst")), "");
}

}  // namespace
