// tesscast's other cases end to end: frames off the grid or around it, the
// output folder in the geometry table, refined pointing that is absent,
// incomplete input, a 3-plane integer map, names too long for their slots
// and a failed pixel write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "reproject/tesscast/tests/tesscast_fixture.h"
#include "synth/fits_readback.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

using namespace tesscast_test;
using skyweave::synth::find_card;
using skyweave::synth::keyword_long;
using skyweave::synth::read_fits_image;
using skyweave::synth::read_text_file;
using skyweave::testing::ProgramResult;
using skyweave::testing::run_program;

namespace {

constexpr double kArcsec = 1.0 / 3600.0;

// A map of 24 x 20 pixels at the given position; every other field keeps the default of
// FrameDescription.
FrameDescription plain_frame(double ra, double dec) {
  FrameDescription f;
  f.nx = 24;
  f.ny = 20;
  f.ra = ra;
  f.dec = dec;
  return f;
}

// One map with two marks, the grid table and the list in dir.
void write_inputs(const TempDir& dir, const FrameDescription& map, const FrameDescription& grid) {
  // The two marks have different values, so a test can tell from a pixel's value which one landed
  // there. All other pixels are 0.
  write_map(dir.file("map1.fits"), map, map_pixels(map, {{5, 5, 3}, {12, 9, 7}}));
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"map1.fits"});
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid);
}

// The extra arguments follow the standard ones, so a test can add options such as a prefix.
// Without -o the output is proj_map1.fits, and the geometry table is geom.tbl in the same folder.
ProgramResult cast(const TempDir& dir, std::vector<std::string> extra = {}) {
  std::vector<std::string> args = {"-i", "maps.lst", "-fi", "grid.tbl", "-g", "geom.tbl"};
  args.insert(args.end(), extra.begin(), extra.end());
  return run_program("tesscast", args, dir.path(), 30);
}

// The grid is 60 x 60 arcsec and turned 17 degrees, centred where most of the tests put the map.
const FrameDescription kGrid = grid_frame(60, 60, 150.0, 2.0, 1.0 * kArcsec, 17.0);

// One degree of RA at Dec 2 is about 3598 arcsec, while the grid reaches only 30 arcsec from its
// centre to each side, so the map misses it entirely. The run still succeeds: the image keeps the
// input's size with zero offsets, and the geometry table has no row.
TEST(TesscastCases, FrameOffTheGridGivesANanImageAndNoRow) {
  TempDir dir;
  write_inputs(dir, plain_frame(151.0, 2.0), kGrid);
  const ProgramResult r = cast(dir);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  EXPECT_NE(r.output.find("Projection  to reference frame fails for map1.fits"), std::string::npos);
  const auto out = read_fits_image(dir.file("proj_map1.fits"));
  EXPECT_EQ(out.nx(), 24);
  EXPECT_EQ(out.ny(), 20);
  EXPECT_EQ(keyword_long(out.cards, "TWRPOFFX"), 0L);
  EXPECT_EQ(keyword_long(out.cards, "TWRPOFFY"), 0L);
  for (double v : out.pixels) EXPECT_TRUE(std::isnan(v));
  EXPECT_TRUE(geometry_rows(dir.file("geom.tbl")).empty());
  // An image made only of NaNs must still be a valid FITS file.
  EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", dir.file("proj_map1.fits")}, dir.path(), 20)
                .exit_status,
            0);
}

TEST(TesscastCases, OutlineAroundASmallGridGivesTheWholeGrid) {
  TempDir dir;
  // The grid is only 5 x 4 arcsec and shares the map's centre. The box must be cut to the grid, so
  // its size is 5 x 4 and not that of the map's outline.
  write_inputs(dir, plain_frame(150.0, 2.0), grid_frame(5, 4, 150.0, 2.0, kArcsec, 17.0));
  const ProgramResult r = cast(dir);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto out = read_fits_image(dir.file("proj_map1.fits"));
  EXPECT_EQ(out.nx(), 5);
  EXPECT_EQ(out.ny(), 4);
  EXPECT_EQ(keyword_long(out.cards, "TWRPOFFX"), 0L);
  const std::vector<GeomRow> rows = geometry_rows(dir.file("geom.tbl"));
  // This has to stop the test on failure, since rows[0] below would read past an empty vector.
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].image_x, 5);
  EXPECT_EQ(rows[0].image_y, 4);
  for (double v : out.pixels) EXPECT_FALSE(std::isnan(v));  // all inside the frame
}

TEST(TesscastCases, PrefixWithAFolderGivesTheOutputDirLine) {
  TempDir dir;
  write_inputs(dir, plain_frame(150.0, 2.0), kGrid);
  // The folder is made before the run, so the test does not depend on the program creating it.
  ASSERT_EQ(run_program("/bin/mkdir", {dir.file("out")}).exit_status, 0);
  ProgramResult r = cast(dir, {"-o", "out/cast"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::string table = read_text_file(dir.file("geom.tbl"));
  // rfind with position 0 matches only at the very start, so the folder line must be the first
  // line of the table.
  EXPECT_EQ(table.rfind("\\char OUTPUT_DIR = out/\n", 0), 0u) << table;
  std::vector<GeomRow> rows = geometry_rows(dir.file("geom.tbl"));
  ASSERT_EQ(rows.size(), 1u);
  // The row holds the name without its folder, which is given once in the line above the columns.
  EXPECT_EQ(rows[0].name, "cast_map1.fits");
  EXPECT_EQ(read_fits_image(dir.file("out/cast_map1.fits")).nx(), rows[0].image_x);
  // The second run writes to the same table name with a prefix that has no folder. The old folder
  // line must be gone, and the table must begin with its column header.
  r = cast(dir, {"-o", "cast"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  table = read_text_file(dir.file("geom.tbl"));
  EXPECT_EQ(table.find("OUTPUT_DIR"), std::string::npos);
  EXPECT_EQ(table[0], '|');
  EXPECT_EQ(geometry_rows(dir.file("geom.tbl"))[0].name, "cast_map1.fits");
}

// A frame that cannot be read ends the run there: the table keeps the
// rows of the frames before it, and a run that finished none leaves none.
TEST(TesscastCases, EarlyEndKeepsTheRowsOfFinishedFrames) {
  TempDir dir;
  write_inputs(dir, plain_frame(150.0, 2.0), kGrid);
  // The readable map comes first, so one frame is finished before the run fails on the second.
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"map1.fits", "missing.fits"});
  ProgramResult r = cast(dir);
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("geom_trans:Error in opening FITS File for missing.fits"),
            std::string::npos)
      << r.output;
  std::vector<GeomRow> rows = geometry_rows(dir.file("geom.tbl"));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].name, "proj_map1.fits");
  // The table of the first run is removed, or the check below would find it and say nothing about
  // the second run.
  std::remove(dir.file("geom.tbl").c_str());
  // With the missing file first, the run ends before any frame is finished, although a readable
  // map follows.
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"missing.fits", "map1.fits"});
  r = cast(dir, {"-o", "again"});
  EXPECT_EQ(r.exit_status, 64);
  std::FILE* table = std::fopen(dir.file("geom.tbl").c_str(), "r");
  EXPECT_EQ(table, nullptr);
  if (table != nullptr) std::fclose(table);
}

// A name longer than the geometry table's name column widens the column:
// the suite's table reader gets the whole name back.
TEST(TesscastCases, LongNamesWidenTheNameColumn) {
  TempDir dir;
  write_inputs(dir, plain_frame(150.0, 2.0), kGrid);
  // The name becomes 100 + 10 = 110 characters with "_map1.fits" added.
  const std::string prefix(100, 'w');
  const ProgramResult r = cast(dir, {"-o", prefix});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // The five integer columns are the id, the two sizes and the two offsets; the name after them is
  // returned as text.
  const auto table = skyweave::testing::read_int_rows(dir.file("geom.tbl"), 5);
  ASSERT_EQ(table.texts.size(), 1u);
  EXPECT_EQ(table.texts[0], prefix + "_map1.fits");
  EXPECT_EQ(table.rows[0][0], 1);
}

TEST(TesscastCases, RefinedPointingAbsentIsNoError) {
  TempDir dir;
  write_inputs(dir, plain_frame(150.0, 2.0), kGrid);
  const ProgramResult r = cast(dir, {"-r"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  // REFINED records that the option was given, not that refined values were found, so it is 1
  // although the map was written without any.
  EXPECT_EQ(keyword_long(read_fits_image(dir.file("proj_map1.fits")).cards, "REFINED"), 1L);
}

TEST(TesscastCases, MovingObjectRaWithoutDecIsIncompleteInput) {
  TempDir dir;
  write_inputs(dir, plain_frame(150.0, 2.0), kGrid);
  // The namelist gives only the RA, so the loop reaches the same incomplete state from both
  // sources: RA given, Dec not. The check runs over the merged options, and -i and -fi being
  // present does not help.
  skyweave::synth::write_text_file(dir.file("cast.nl"), skyweave::synth::pipeline_namelist(
                                                            "TESSCASTIN", {{"RA_REST", "150.0"}}));
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{"-mvr", "150.0"}, std::vector<std::string>{"-n", "cast.nl"}}) {
    const ProgramResult r = cast(dir, extra);
    EXPECT_EQ(r.exit_status, 64);
    EXPECT_NE(r.output.find("Error in command line arguments; required input not complete."),
              std::string::npos);
    EXPECT_NE(r.output.find("tesscast Error Message      0x0014: REQ_ARGS_INCOMP."),
              std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("tesscast Error in Function  0x0020: PARSE_ARGS."), std::string::npos);
  }
}

// An unsigned 16-bit cube (BZERO 32768) of three planes: the output is a
// float image of two axes without scaling cards, from the first plane.
TEST(TesscastCases, ThreePlaneIntegerMapGivesATwoAxisFloatImage) {
  TempDir dir;
  FrameDescription map = plain_frame(150.0, 2.0);
  map.nz = 3;
  map.bitpix = 16;
  map.unsigned16 = true;
  // The marks go onto the first plane only, as map_pixels indexes with ix and iy alone.
  std::vector<double> pixels = map_pixels(map, {{5, 5, 3}, {12, 9, 7}});
  // Index 24 * 20 = 480 is the first pixel of the second plane. The 9 occurs nowhere on the first
  // plane, so reading from another plane would show up in the values checked below.
  for (std::size_t k = 24 * 20; k < pixels.size(); ++k) pixels[k] = 9;  // planes 2 and 3
  write_map(dir.file("map1.fits"), map, pixels);
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"map1.fits"});
  FrameDescription grid = map;  // the frame's own grid: pixels land one to one
  // The copied plane count is cleared because the grid has two axes.
  grid.nz = 0;
  grid.form = skyweave::synth::LinearForm::kCdeltCrota;
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid);
  const ProgramResult r = cast(dir);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto out = read_fits_image(dir.file("proj_map1.fits"));
  EXPECT_EQ(out.bitpix, -32);
  EXPECT_EQ(out.naxes.size(), 2u);
  // A BZERO of 32768 copied into the float output would shift each value on reading, and NAXIS3
  // would contradict the two axes.
  for (const char* key : {"NAXIS3", "BZERO", "BSCALE", "BLANK"}) {
    EXPECT_FALSE(find_card(out.cards, key).has_value()) << key;
  }
  const long ox = *keyword_long(out.cards, "TWRPOFFX"), oy = *keyword_long(out.cards, "TWRPOFFY");
  // The image starts at the box's corner, so a grid pixel is found by subtracting the offsets: the
  // mark at (12, 9) is in column 12 - ox and row 9 - oy.
  EXPECT_EQ(out.pixels[(9 - oy) * out.nx() + (12 - ox)], 7.0);
  EXPECT_EQ(out.pixels[(5 - oy) * out.nx() + (5 - ox)], 3.0);
  // Pixel (15, 15) was a zero in the map and must come out as 0, not as the NaN of an uncovered
  // pixel.
  EXPECT_EQ(out.pixels[(15 - oy) * out.nx() + (15 - ox)], 0.0);
  EXPECT_EQ(run_program("/usr/bin/fitsverify", {"-q", dir.file("proj_map1.fits")}, dir.path(), 20)
                .exit_status,
            0);
}

// Output names that do not fit a 255-character slot, and a pixel write that
// fails: the run stops with the output codes and leaves no file behind.
TEST(TesscastCases, LongNamesAndFailedWritesLeaveNothing) {
  TempDir dir;
  FrameDescription big = plain_frame(150.0, 2.0);
  // 100 x 100 pixels of 4 bytes make the 40000 bytes of image data that the size limit below has
  // to stop.
  big.nx = big.ny = 100;
  write_map(dir.file("map1.fits"), big, map_pixels(big, {{5, 5, 3}}));
  skyweave::synth::write_list_file(dir.file("maps.lst"), {"map1.fits"});
  FrameDescription grid = big;
  grid.form = skyweave::synth::LinearForm::kCdeltCrota;
  skyweave::synth::write_grf_table(dir.file("grid.tbl"), grid);
  // The list of files is taken after the inputs are written, so anything that differs later was
  // left by a run.
  const auto before = skyweave::testing::folder_files(dir.path());

  // 250 characters and the 10 of "_map1.fits" make 260, more than the 255 a slot holds.
  ProgramResult r = cast(dir, {"-o", std::string(250, 'p')});
  EXPECT_EQ(r.exit_status, 64);
  EXPECT_NE(r.output.find("tesscast Error Message      0x0011: FOPEN_FAILED."), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesscast Error in Function  0x001f: OUTPUT."), std::string::npos);
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));

  skyweave::testing::ProgramLimits limits;
  // The limit is 8640 bytes, three FITS blocks of 2880, so the failure comes while pixels are
  // written and not when the file is created.
  limits.file_size = 3 * 2880;  // the header fits, the 40000 bytes of pixels do not
  const auto limited = skyweave::testing::run_program_limited(
      "tesscast", {"-i", "maps.lst", "-fi", "grid.tbl", "-g", "geom.tbl"}, dir.path(), limits);
  EXPECT_EQ(limited.exit_status, 64);
  EXPECT_NE(limited.output.find("Output: Error in writing data for  proj_map1.fits"),
            std::string::npos)
      << limited.output;
  EXPECT_NE(limited.output.find("tesscast Error Message      0x0002: WRITE_DATA."),
            std::string::npos);
  // Comparing with the same list as before also covers the geometry table: neither failed run may
  // leave one.
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

}  // namespace
