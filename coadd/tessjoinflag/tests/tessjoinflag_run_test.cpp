// Runs the built tessjoinflag: a table over command lines, namelists and
// tiles that cannot be joined (each row asserts the exit status, the two
// decoded lines, the key message and that no mask was written), then the
// joining of 16-bit masks and of 15-plane byte cubes and the sky position
// of the joined mask's pixels.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "synth/tile_images.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::TempDir;
using skyweave::synth::TileImage;
using skyweave::synth::write_text_file;
using skyweave::testing::ProgramResult;

// Ends in a blank line, after which the usage text follows directly; the row without arguments
// looks for the two joined together.
const std::string kMissing = "Error in command line arguments; required input not complete.\n\n";
// Compared literally, tabs and double spaces included, so a change to the program's usage text
// must be made here too.
const std::string kUsage =
    "Usage:\n\nRequired arguments:\n-n\tnamelist filename\n"
    "-f \tfilename defining the GRF input table \n"
    "-g \tfilename defining the Geometry input table or the ist of input images\n"
    "-o \tOutput FITS Filename  \n\n"
    "Optional arguments:\n"
    "-v\tputs the code in verbose mode\n\n";

// The grid is 10 x 8 pixels of 1 arcsecond, turned by 17 degrees. The sky test below checks both
// the scale and the rotation in the joined header.
const skyweave::synth::FrameDescription kGrid = skyweave::synth::grf_grid(10, 8, 1.0, 17.0);

// Plane k is filled with the constant first + k, so a pixel's value tells both its tile and its
// plane. With nz = 0 the tile is a plain two-axis image, and values still gets one plane.
TileImage tile_of(int x, int y, long nx, long ny, long nz, int bitpix, double first) {
  TileImage t;
  t.x_offset = x;
  t.y_offset = y;
  t.nx = nx;
  t.ny = ny;
  t.nz = nz;
  t.bitpix = bitpix;
  t.prodtype = "";
  const long planes = nz > 0 ? nz : 1;
  for (long k = 0; k < planes; ++k) {
    for (long i = 0; i < nx * ny; ++i) t.values.push_back(first + static_cast<double>(k));
  }
  return t;
}

// The file names are relative to the test's folder, which is passed to the program run. The mask
// is m.fits in each case.
ProgramResult join(const TempDir& dir, const std::string& list, bool verbose = false) {
  std::vector<std::string> args = {"-f", "grf.tbl", "-g", list, "-o", "m.fits"};
  if (verbose) args.push_back("-v");
  return skyweave::testing::run_program("tessjoinflag", args, dir.path(), 20);
}

// The tiles of every row on the 10 x 8 grid, their lists and namelists.
void write_fixture(const TempDir& dir) {
  skyweave::synth::write_grf_table(dir.file("grf.tbl"), kGrid);
  // a16 and b16 lie side by side and fill the grid: columns 0-4 and 5-9, all 8 rows. The others
  // each carry one difference to be refused: b8 has 3 planes against the 4 of a8, two16 has a
  // second 16-bit plane, float has BITPIX -32, and wide ends at column 6 + 5 = 11 on a grid of 10.
  const std::vector<std::pair<std::string, TileImage>> tiles = {
      {"a16.fits", tile_of(0, 0, 5, 8, 0, 16, 3)},   {"b16.fits", tile_of(5, 0, 5, 8, 0, 16, 9)},
      {"a8.fits", tile_of(0, 0, 5, 8, 4, 8, 1)},     {"b8.fits", tile_of(5, 0, 5, 8, 3, 8, 1)},
      {"two16.fits", tile_of(5, 0, 5, 8, 2, 16, 1)}, {"float.fits", tile_of(0, 0, 5, 8, 0, -32, 1)},
      {"wide.fits", tile_of(6, 0, 5, 8, 0, 16, 1)},
  };
  for (const auto& [name, t] : tiles) skyweave::synth::write_tile_image(dir.file(name), kGrid, t);
  write_text_file(dir.file("tiles.lst"), "a16.fits\nb16.fits\n");
  // The order counts: the first tile sets the BITPIX that later ones are held to, and the message
  // expected below names a8 as the odd one.
  write_text_file(dir.file("mixed.lst"), "a16.fits\na8.fits\n");
  write_text_file(dir.file("planes.lst"), "a8.fits\nb8.fits\n");
  // a16 is a valid first tile, so the failure can only come from the second plane of two16.
  write_text_file(dir.file("cube16.lst"), "a16.fits\ntwo16.fits\n");
  write_text_file(dir.file("float.lst"), "float.fits\n");
  write_text_file(dir.file("wide.lst"), "a16.fits\nwide.fits\n");
  using skyweave::synth::pipeline_namelist;
  // Holds all three required names, so -n alone is enough. The Comment entry must not stop the
  // run.
  write_text_file(dir.file("all.nl"),
                  pipeline_namelist("TESSJOINFLAGIN", {{"GRF_IN", "'grf.tbl'"},
                                                       {"GEOM_IN", "'tiles.lst'"},
                                                       {"IMAGE_OUT_FITS", "'m.fits'"},
                                                       {"Comment", "'a note'"}}));
  // This has the section name of another module, so the namelist step must fail although the file
  // itself is there.
  write_text_file(dir.file("join.nl"), pipeline_namelist("TESSJOININ", {{"GRF_IN", "'grf.tbl'"}}));
}

// An empty message means that the two error lines are not looked for, and the defaults let a row
// leave out its trailing fields. Each text in shown must appear somewhere in the output.
struct RunRow {
  const char* what;
  std::vector<std::string> args;
  int exit_status;
  std::string message = "";
  std::string function = "";
  std::vector<std::string> shown = {};
};

TEST(TessjoinflagRun, Rows) {
  auto on = [](const char* list) {
    return std::vector<std::string>{"-f", "grf.tbl", "-g", list, "-o", "m.fits"};
  };
  // A complete command line plus one unknown option: the program reports the option and still
  // makes the mask, hence exit status 0.
  std::vector<std::string> with_c = on("tiles.lst");
  with_c.push_back("-c");
  // The function line shared by the rows whose tiles are refused while being read. The tile beyond
  // the GRF passes the reader and fails later, in COMPUTE_RESULTS.
  const std::string read = "0x0014: READ_DATA";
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
      {"-c is no option", with_c, 0, "", "", {"tessjoinflag_parse_args: unknown argument\n"}},
      {"the namelist gives everything",
       {"-n", "all.nl"},
       0,
       "",
       "",
       {"fill up combined with image 0\nfill up combined with image 1\n"}},
      {"tessjoin's section is not read",
       {"-n", "join.nl"},
       64,
       "0x0012: COULDNOTREAD",
       "0x001c: NAMELIST"},
      {"a BITPIX -32 tile", on("float.lst"), 64, "0x001b: BIT_ERROR", read},
      {"8-bit after 16-bit",
       on("mixed.lst"),
       64,
       "0x001b: BIT_ERROR",
       read,
       {"tile a8.fits has BITPIX 8, the first tile 16\n"}},
      {"plane counts differ",
       on("planes.lst"),
       64,
       "0x001c: UNMATCHED DIMS IN INPUT FITS FILES",
       read,
       {"tile b8.fits has 3 planes, the first tile 4\n"}},
      {"a 16-bit tile of two planes",
       on("cube16.lst"),
       64,
       "0x001c: UNMATCHED DIMS IN INPUT FITS FILES",
       read,
       {"tile two16.fits: a 16-bit mask tile with 2 planes\n"}},
      {"a tile beyond the GRF",
       on("wide.lst"),
       64,
       "0x001f: IMAGE_OUT_OF_GRF",
       "0x0011: COMPUTE_RESULTS",
       {"image [wide.fits] size exceeds the GRF size.\n "}},
      {"tile list not there", on("none.lst"), 64, "0x0011: FOPEN_FAILED", "0x0005: READ_GEOM"},
  };
  for (const RunRow& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row gets a new folder, so a mask written by one row cannot be taken for the output of
    // the next.
    TempDir dir;
    write_fixture(dir);
    const ProgramResult r =
        skyweave::testing::run_program("tessjoinflag", row.args, dir.path(), 20);
    EXPECT_EQ(r.exit_status, row.exit_status) << r.output;
    if (!row.message.empty()) {
      // The full stop and line end are part of the search, so a longer message that merely starts
      // with the expected text does not match.
      EXPECT_NE(r.output.find("tessjoinflag Error Message      " + row.message + ".\n"),
                std::string::npos)
          << r.output;
      EXPECT_NE(r.output.find("tessjoinflag Error in Function  " + row.function + ".\n"),
                std::string::npos)
          << r.output;
    }
    for (const std::string& text : row.shown) {
      EXPECT_NE(r.output.find(text), std::string::npos) << text << "\n" << r.output;
    }
    // Checks both directions: a successful run must leave the mask, and a failed one must leave no
    // file of that name.
    EXPECT_EQ(std::filesystem::exists(dir.file("m.fits")), row.exit_status == 0);
  }
}

// A later tile replaces an earlier one where they overlap (no bitwise OR);
// GRF pixels no tile covers hold 0.
TEST(TessjoinflagJoin, LaterSixteenBitTilesOverwrite) {
  TempDir dir;
  skyweave::synth::write_grf_table(dir.file("grf.tbl"), kGrid);
  // Tile a covers columns 0-5 in all 8 rows, and b covers columns 4-9 in rows 0-3. They overlap in
  // columns 4-5 of rows 0-3, where a bitwise OR would give 3 | 12 = 15 and the later tile alone
  // gives 12.
  TileImage a = tile_of(0, 0, 6, 8, 0, 16, 3), b = tile_of(4, 0, 6, 4, 0, 16, 12);
  // As a signed 16-bit value, -32768 has only bit 15 set. It is the first pixel of b and so lands
  // on GRF column 4, row 0, inside the overlap.
  b.values[0] = -32768;  // bit 15 kept as it is
  skyweave::synth::write_tile_image(dir.file("a.fits"), kGrid, a);
  skyweave::synth::write_tile_image(dir.file("b.fits"), kGrid, b);
  write_text_file(dir.file("tiles.lst"), "a.fits\nb.fits\n");
  const ProgramResult r = join(dir, "tiles.lst");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // One plane of 10 x 8 pixels gives the count of 80.
  EXPECT_NE(r.output.find("fill up combined with image 1\nnum pixs 80\n"), std::string::npos)
      << r.output;
  const auto m = skyweave::synth::read_fits_image(dir.file("m.fits"));
  EXPECT_EQ(m.bitpix, 16);
  ASSERT_EQ(m.naxes, (std::vector<long>{10, 8}));
  for (long y = 0; y < 8; ++y) {
    for (long x = 0; x < 10; ++x) {
      // Read in order: the area of b, with its one special pixel, then what is left of a, then 0.
      // The zeros are columns 6-9 of rows 4-7, which neither tile reaches.
      const double expected = x >= 4 && y < 4 ? (x == 4 && y == 0 ? -32768 : 12) : x < 6 ? 3 : 0;
      EXPECT_EQ(m.pixels[static_cast<std::size_t>(y * 10 + x)], expected) << x << ", " << y;
    }
  }
}

// 15-plane byte cubes give a 15-plane mask whose header keeps the
// template's NAXIS3, drops the tile offsets and carries the GRF's
// rotation and scale; its pixels lie where the GRF puts them on the sky.
TEST(TessjoinflagJoin, FifteenPlaneCubesAndTheirSky) {
  TempDir dir;
  skyweave::synth::write_grf_table(dir.file("grf.tbl"), kGrid);
  skyweave::synth::write_tile_image(dir.file("a.fits"), kGrid, tile_of(0, 0, 5, 8, 15, 8, 1));
  // The planes of b hold 40 to 54 and those of a hold 1 to 15, so no value occurs in both tiles
  // and a swapped tile or plane would show.
  skyweave::synth::write_tile_image(dir.file("b.fits"), kGrid, tile_of(5, 0, 5, 8, 15, 8, 40));
  write_text_file(dir.file("tiles.lst"), "a.fits\nb.fits\n");
  const ProgramResult r = join(dir, "tiles.lst");
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("num pixs 1200\n"), std::string::npos) << r.output;
  const auto m = skyweave::synth::read_fits_image(dir.file("m.fits"));
  EXPECT_EQ(m.bitpix, 8);
  ASSERT_EQ(m.naxes, (std::vector<long>{10, 8, 15}));
  for (long k = 0; k < 15; ++k) {
    // A plane has 80 pixels and a row 10, so this is column 2, row 3 of plane k, inside a. The
    // next check takes column 9, row 7, the last pixel of the plane, inside b. For k = 14 they
    // expect 15 and 54.
    EXPECT_EQ(m.pixels[static_cast<std::size_t>(k * 80 + 3 * 10 + 2)], 1 + k);
    EXPECT_EQ(m.pixels[static_cast<std::size_t>(k * 80 + 7 * 10 + 9)], 40 + k);
  }
  EXPECT_FALSE(skyweave::synth::find_card(m.cards, "OFFSET_X").has_value());
  EXPECT_FALSE(skyweave::synth::find_card(m.cards, "OFFSET_Y").has_value());
  EXPECT_NEAR(*skyweave::synth::keyword_double(m.cards, "CROTA2"), 17.0, 1e-12);
  // CDELT2 is in degrees per pixel, so 1 arcsecond is 1/3600.
  EXPECT_NEAR(*skyweave::synth::keyword_double(m.cards, "CDELT2"), 1.0 / 3600.0, 1e-15);
  std::string header;
  for (const std::string& c : m.cards) header += c;
  // END plus 77 blanks makes one full card of 80 characters, which closes the header string given
  // to wcsinit.
  header += std::string("END") + std::string(77, ' ');
  skyweave::WcsPtr joined(wcsinit(header.c_str()));
  ASSERT_TRUE(joined);
  const skyweave::WcsPtr grid = skyweave::synth::frame_wcs(kGrid);
  // FITS pixel coordinates start at 1, so the first two points are the centres of opposite corner
  // pixels. The other two lie inside the grid, one of them between pixel centres, so an error in
  // offset, scale or rotation would show in at least one point.
  for (const auto& [x, y] :
       std::vector<std::pair<double, double>>{{1.0, 1.0}, {10.0, 8.0}, {3.5, 6.25}, {7.0, 2.0}}) {
    double ra = 0, dec = 0, gra = 0, gdec = 0;
    pix2wcs(joined.get(), x, y, &ra, &dec);
    pix2wcs(grid.get(), x, y, &gra, &gdec);
    // The tolerance is in degrees; 1e-10 is far below the pixel size of about 2.8e-4.
    EXPECT_NEAR(ra, gra, 1e-10) << x << ", " << y;
    EXPECT_NEAR(dec, gdec, 1e-10) << x << ", " << y;
  }
}

// A mask that cannot be written whole (the file-size limit standing in for
// a full disk) leaves no part of itself, and the older file of its name as
// it was.
TEST(TessjoinflagJoin, FailedWriteLeavesTheOlderMask) {
  TempDir dir;
  const auto grid = skyweave::synth::grf_grid(200, 200);
  skyweave::synth::write_grf_table(dir.file("grf.tbl"), grid);
  // The two tiles of 100 x 200 pixels fill the grid and are valid, so nothing but the file-size
  // limit can make this run fail.
  skyweave::synth::write_tile_image(dir.file("a.fits"), grid, tile_of(0, 0, 100, 200, 0, 16, 3));
  skyweave::synth::write_tile_image(dir.file("b.fits"), grid, tile_of(100, 0, 100, 200, 0, 16, 5));
  write_text_file(dir.file("tiles.lst"), "a.fits\nb.fits\n");
  write_text_file(dir.file("m.fits"), "an older file\n");
  // Taken after the inputs and the older m.fits are written, so any difference found at the end
  // comes from the run itself.
  const auto before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  limits.file_size = 60000;  // the mask needs 80000 bytes and its header
  const auto r = skyweave::testing::run_program_limited(
      "tessjoinflag", {"-f", "grf.tbl", "-g", "tiles.lst", "-o", "m.fits"}, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  // The two lines are searched as one string, so they must follow each other directly. The codes
  // are those of the mask writer, which shows that the run got through reading and joining first.
  EXPECT_NE(r.output.find("tessjoinflag Error Message      0x001e: WRITE_DATA.\n"
                          "tessjoinflag Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  // Compares the whole folder and not only m.fits, so a temporary file left behind would fail the
  // test too.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

}  // namespace
