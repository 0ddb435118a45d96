// Runs the built tessjoin over rows of command line, namelist and inputs;
// each row asserts the exit status, the two decoded lines and the key
// message of its case.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "synth/tile_images.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::TempDir;
using skyweave::synth::write_text_file;

// Runs the built tessjoin once for each row and checks what its caller sees: the exit status, the
// printed message and function codes with their names, chosen pieces of text and, after a success,
// whether the mosaic's header has coverage statistics. write_fixture() puts the same set of input
// files into a new folder for each run, and a row picks among them through its arguments. File
// names are relative, so the program has to be started in that folder.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
// Searched for as one exact piece of text, spacing and spelling included, so a change to the
// program's usage text has to be repeated here.
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"
    "-f \tfilename defining the GRF input table \n"
    "-g \tfilename defining the Geometry input table or the ist of input images\n"
    "-o \tOutput FITS Filename  \n\n"
    "Optional arguments:\n-c \tinput list of coverge images \n"
    "-v\tputs the code in verbose mode\n\n";

struct RunRow {
  const char* what;
  std::vector<std::string> args;  // run in the temporary folder
  int exit_status;
  // Left empty, it switches off the check of both decoded lines, the function's included, so a
  // failing row must fill in both.
  std::string message = "";   // "0x0014: REQ_ARGS_INCOMP"
  std::string function = "";  // "0x0020: PARSE_ARGS"
  std::vector<std::string> shown = {};
  // Looked at only when the run is expected to succeed; false demands that the card is absent.
  bool statistics = false;  // the mosaic carries MINCOV, MAXCOV, MEDCOV
};

// A 10 x 8 grid with two image tiles and their coverage tiles, the lists
// of both, a tile table without its Tile_id column, and namelists.
void write_fixture(const TempDir& dir) {
  const skyweave::synth::FrameDescription grid = skyweave::synth::grf_grid(10, 8);
  skyweave::synth::write_grf_table(dir.file("grf.tbl"), grid);
  // Only the table is written, not an image. The grid has 1.6 * 10^11 pixels, 160 GB even at one
  // byte each, so the run is expected to stop with MALLOC_FAILED.
  skyweave::synth::write_grf_table(dir.file("huge.tbl"), skyweave::synth::grf_grid(400000, 400000));
  for (int k = 0; k < 2; ++k) {
    skyweave::synth::TileImage t;
    // Offsets 0 and 5 with 5 columns each split the 10 columns of the grid without gap or overlap.
    t.x_offset = 5 * k;
    t.nx = 5;
    t.ny = 8;
    t.values.assign(40, 10.0 + k);
    const std::string n = std::to_string(k + 1);
    skyweave::synth::write_tile_image(dir.file("t" + n + ".fits"), grid, t);
    // The same record is written again with only its product type and values changed, so each
    // coverage tile has the size and offsets of its image tile.
    t.prodtype = "COVERAGE";
    t.values.assign(40, 1.0 + k);
    skyweave::synth::write_tile_image(dir.file("c" + n + ".fits"), grid, t);
  }
  write_text_file(dir.file("tiles.lst"), "t1.fits\nt2.fits\n");
  write_text_file(dir.file("covs.lst"), "c1.fits\nc2.fits\n");
  // Serves two rows: as a coverage list too short for two tiles, which must do no harm when the
  // inputs are coverage tiles themselves, and as a tile list whose one tile is also named as the
  // output.
  write_text_file(dir.file("short.lst"), "c1.fits\n");
  // none.fits is not written. It is the second entry, and the expected message calls it image 1
  // because it counts from 0.
  write_text_file(dir.file("gap.lst"), "t1.fits\nnone.fits\n");
  // The helper's own column heading is left as it is, so the table lacks Tile_id and the reader
  // must answer MISSING_COLUMN.
  std::string table =
      skyweave::synth::geometry_table_text("", {{5, 8, 0, 0, "t1.fits"}, {5, 8, 5, 0, "t2.fits"}});
  write_text_file(dir.file("no_id.tbl"), table);
  using skyweave::synth::pipeline_namelist;
  write_text_file(dir.file("all.nl"),
                  pipeline_namelist("TESSJOININ", {{"GRF_IN", "'grf.tbl'"},
                                                   {"GEOM_IN", "'tiles.lst'"},
                                                   {"COVG_IN", "'covs.lst'"},
                                                   {"IMAGE_OUT_FITS", "'m.fits'"},
                                                   {"Comment", "'a note'"}}));
  // Has no IMAGE_OUT_FITS. The row using it expects the run to get as far as the output step and
  // fail there, whereas a missing -o on the command line is refused by PARSE_ARGS.
  write_text_file(
      dir.file("no_out.nl"),
      pipeline_namelist("TESSJOININ", {{"GRF_IN", "'grf.tbl'"}, {"GEOM_IN", "'tiles.lst'"}}));
  // A readable namelist with another section name, which separates COULDNOTREAD from the
  // FOPEN_FAILED of a file that is not there.
  write_text_file(dir.file("other.nl"), pipeline_namelist("TESSSUMIN", {{"GRF_IN", "'grf.tbl'"}}));
}

TEST(TessjoinRun, Rows) {
  const std::vector<std::string> base = {"-f", "grf.tbl", "-g", "tiles.lst", "-o", "m.fits"};
  // Appends to a copy, so `base` stays a complete, valid command line for every row that extends
  // it.
  auto with = [&](std::vector<std::string> more) {
    std::vector<std::string> a = base;
    a.insert(a.end(), more.begin(), more.end());
    return a;
  };
  // The function code tells which step stopped the run: a missing GRF table, tile list and
  // coverage list all give message 0x0011, but from 0x0004, 0x0005 and 0x0006. A stray word ends
  // the run, while an unknown option is only reported and the mosaic is still made.
  const std::vector<RunRow> rows = {
      {"no arguments",
       {},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing + kUsage}},
      {"-o missing",
       {"-f", "grf.tbl", "-g", "tiles.lst"},
       64,
       "0x0014: REQ_ARGS_INCOMP",
       "0x0020: PARSE_ARGS",
       {kMissing}},
      {"a word without '-'",
       with({"stray"}),
       64,
       "0x0018: CL_ARGS_INCRT",
       "0x0020: PARSE_ARGS",
       {"parse_args: command line syntax error\n" + kUsage}},
      {"a value option last", with({"-c"}), 64, "0x0018: CL_ARGS_INCRT", "0x0020: PARSE_ARGS"},
      {"an unknown option is passed over",
       with({"-z"}),
       0,
       "",
       "",
       {"tessjoin_parse_args: unknown argument\n"}},
      {"image tiles with coverage tiles", with({"-c", "covs.lst"}), 0, "", "", {}, true},
      {"-cov is -c", with({"-cov", "covs.lst"}), 0, "", "", {}, true},
      {"coverage tiles: the list is not read",
       {"-f", "grf.tbl", "-g", "covs.lst", "-o", "m.fits", "-c", "short.lst"},
       0,
       "",
       "",
       {},
       true},
      {"the namelist gives everything", {"-n", "all.nl"}, 0, "", "", {}, true},
      {"-n without an output",
       {"-n", "no_out.nl"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x001f: OUTPUT",
       {"Output: Error in creating output image [!]\n"}},
      {"namelist not there",
       {"-n", "none.nl"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x001c: NAMELIST",
       {"tessjoin_parse_namelist: Error opening file none.nl\n"}},
      {"namelist without the section",
       {"-n", "other.nl"},
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST"},
      {"GRF table not there",
       {"-f", "none.tbl", "-g", "tiles.lst", "-o", "m.fits"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0004: GRF_READ"},
      {"tile list not there",
       {"-f", "grf.tbl", "-g", "none.lst", "-o", "m.fits"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x0005: READ_GEOM"},
      {"tile table without Tile_id",
       {"-f", "grf.tbl", "-g", "no_id.tbl", "-o", "m.fits"},
       64,
       "0x0008: MISSING_COLUMN",
       "0x0005: READ_GEOM",
       {"Missing Column  'Tile_id' in  input GEOM file\n"}},
      {"a tile that is not there",
       {"-f", "grf.tbl", "-g", "gap.lst", "-o", "m.fits"},
       64,
       "0x0005: FITSOPEN_FAILED",
       "0x0005: READ_GEOM",
       {"Error in opening Fits file [none.fits] for image 1\n"}},
      {"the output names a tile",
       {"-f", "grf.tbl", "-g", "short.lst", "-o", "c1.fits"},
       64,
       "0x0011: FOPEN_FAILED",
       "0x001f: OUTPUT",
       {"Output: Error in creating output image"}},
      {"a grid too large to hold",
       {"-f", "huge.tbl", "-g", "tiles.lst", "-o", "m.fits"},
       64,
       "0x0071: MALLOC_FAILED",
       "0x0011: COMPUTE_RESULTS",
       {"Error in allocating memory for Combined Image\n"}},
      {"coverage list not there",
       with({"-c", "none.lst"}),
       64,
       "0x0011: FOPEN_FAILED",
       "0x0006: GET_FLIST",
       {" get_list : cannot open file: none.lst\n"}},
  };
  for (const RunRow& row : rows) {
    SCOPED_TRACE(row.what);
    // A new folder for each row keeps an m.fits made by an earlier row from passing for this one's
    // output.
    TempDir dir;
    write_fixture(dir);
    const skyweave::testing::ProgramResult r =
        skyweave::testing::run_program("tessjoin", row.args, dir.path());
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    if (!row.message.empty()) {
      // The program name in front and the full stop and newline behind pin the end of the line, so
      // a longer name that merely starts the same does not match.
      EXPECT_NE(r.output.find("tessjoin Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tessjoin Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    for (const std::string& text : row.shown) {
      EXPECT_NE(r.output.find(text), std::string::npos) << r.output;
    }
    // A failed run need not leave an m.fits, so there is no header to read.
    if (row.exit_status != 0) continue;
    const auto cards = skyweave::synth::read_fits_cards(dir.file("m.fits"));
    // Compared both ways: a run without coverage input must not have the card. MEDCOV stands for
    // all three statistics; the other two are not looked up.
    EXPECT_EQ(skyweave::synth::find_card(cards, "MEDCOV").has_value(), row.statistics);
  }
}

}  // namespace
