// tesssumflag's outputs end to end: the tile table, the tiles lists and
// the tile map of a run with empty tiles, the headers of the byte cube and
// of the single-plane mask as the FITS verifier and astropy read them, the
// lists of a single-plane run, and a run whose mask fails to read midway.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_masks.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/program_limits.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::PlacedMask;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

PlacedMask mask_of(int x, int y, long n, std::int16_t value) {
  PlacedMask m;
  m.x_offset = x;
  m.y_offset = y;
  m.nx = m.ny = n;
  m.values.assign(static_cast<std::size_t>(n * n), value);
  return m;
}

// Nine masks on a 40 x 30 grid cut into 10 x 10 tiles (4 x 3): tile 7 is
// touched by masks 2, 5 and 9 only, tiles 3, 4, 6, 8 and 11 by none.
skyweave::synth::RegriddedSet write_survey(const TempDir& dir) {
  return skyweave::synth::write_placed_masks(
      dir.path(), skyweave::synth::grf_grid(40, 30),
      {mask_of(0, 0, 10, 1), mask_of(20, 10, 10, 3), mask_of(0, 20, 10, 5), mask_of(10, 0, 10, 7),
       mask_of(22, 12, 5, 1), mask_of(30, 20, 10, 2), mask_of(10, 20, 10, 0), mask_of(0, 10, 10, 6),
       mask_of(25, 15, 5, 4)});
}

std::string read_text(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> run_args(std::vector<std::string> more) {
  std::vector<std::string> a = {"-f",  "grf.tbl", "-g",  "geom.tbl", "-to", "t.tbl",
                                "-ti", "t.map",   "-tx", "10",       "-ty", "10"};
  a.insert(a.end(), more.begin(), more.end());
  return a;
}

const std::vector<int> kWritten = {1, 2, 5, 7, 9, 10, 12};

TEST(TesssumflagTiles, TableListsAndMap) {
  TempDir dir;
  write_survey(dir);
  const ProgramResult r = skyweave::testing::run_program(
      "tesssumflag", run_args({"-b", "7", "-mp", "-o", dir.file("mp"), "-sp", dir.file("sp")}),
      dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto table = skyweave::testing::read_int_rows(dir.file("t.tbl"), 5);
  EXPECT_EQ(table.keywords.at("NumTiles"), "12");
  EXPECT_EQ(table.keywords.at("OUTPUT_DIR"), dir.path() + "/");
  ASSERT_EQ(table.rows.size(), kWritten.size());
  std::string mp_list, sp_list;
  for (std::size_t i = 0; i < kWritten.size(); ++i) {
    const int t = kWritten[i];
    char name[32];
    std::snprintf(name, sizeof name, "_Tile_%03d_Image.fits", t);
    EXPECT_EQ(table.rows[i][0], t);
    EXPECT_EQ(table.rows[i][1], 10);
    EXPECT_EQ(table.rows[i][3], (t - 1) % 4 * 10);
    EXPECT_EQ(table.rows[i][4], (t - 1) / 4 * 10);
    EXPECT_EQ(table.texts[i], std::string("mp") + name);
    mp_list += dir.file("mp") + name + "\n";
    sp_list += dir.file("sp") + name + "\n";
  }
  EXPECT_EQ(read_text(dir.file("mp_Tiles_List")), mp_list);
  EXPECT_EQ(read_text(dir.file("sp_Tiles_List")), sp_list);
  const std::string map = read_text(dir.file("t.map"));
  EXPECT_EQ(map.rfind("Tesssumflagger Version 2.7\nCreationDateTime = ", 0), 0u) << map;
  const std::string rows = map.substr(map.find("Tile#,#Images,Image_indices\n"));
  EXPECT_EQ(rows,
            "Tile#,#Images,Image_indices\n1,1,1\n2,1,4\n3,0,0\n4,0,0\n5,1,8\n6,0,0\n"
            "7,3,2,5,9\n8,0,0\n9,1,3\n10,1,7\n11,0,0\n12,1,6\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("mp_Tile_004_Image.fits")));
}

TEST(TesssumflagTiles, CubeAndSinglePlaneHeadersVerifyAndRead) {
  TempDir dir;
  write_survey(dir);
  const ProgramResult r = skyweave::testing::run_program(
      "tesssumflag", run_args({"-b", "4101", "-mp", "-sp", "sp"}), dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::string cube = dir.file("coadd_mask_Tile_007_Image.fits");
  const std::string single = dir.file("sp_Tile_007_Image.fits");
  const auto c = skyweave::synth::read_fits_image(cube);
  EXPECT_EQ(c.bitpix, 8);
  ASSERT_EQ(c.naxes, (std::vector<long>{10, 10, 3}));  // bits 0, 2 and 12 of 4101
  for (const auto& [key, value] : std::vector<std::pair<std::string, long>>{{"PLN1BIT", 0},
                                                                            {"PLN2BIT", 2},
                                                                            {"PLN3BIT", 12},
                                                                            {"USEBIT", 4101},
                                                                            {"OFFSET_X", 20},
                                                                            {"OFFSET_Y", 10}}) {
    EXPECT_EQ(skyweave::synth::keyword_long(c.cards, key), value) << key;
  }
  EXPECT_FALSE(skyweave::synth::find_card(c.cards, "CDELT1").has_value());
  EXPECT_FALSE(skyweave::synth::find_card(c.cards, "TWRPOFFX").has_value());
  EXPECT_TRUE(skyweave::synth::find_card(c.cards, "CD1_1").has_value());
  // Tile 7: mask 2 (3: bits 0, 1) everywhere, mask 5 (1) and mask 9 (4) on
  // their squares; the count of bit 0 at GRF (23, 13) is 2, of bit 2 at
  // (26, 16) 1.
  EXPECT_EQ(c.pixels[3 * 10 + 3], 2);
  EXPECT_EQ(c.pixels[100 + 6 * 10 + 6], 1);
  EXPECT_EQ(c.pixels[200 + 6 * 10 + 6], 0);
  const auto s = skyweave::synth::read_fits_image(single);
  EXPECT_EQ(s.bitpix, 16);
  EXPECT_EQ(s.naxes, (std::vector<long>{10, 10}));
  EXPECT_FALSE(skyweave::synth::find_card(s.cards, "PLN1BIT").has_value());
  EXPECT_EQ(s.pixels[3 * 10 + 3], 1);
  EXPECT_EQ(s.pixels[6 * 10 + 6], 5);
  const ProgramResult v =
      skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", cube, single});
  EXPECT_EQ(v.exit_status, 0) << v.output;
  EXPECT_EQ(v.output.find("verification OK: "), 0u) << v.output;
  EXPECT_NE(v.output.find("\nverification OK: "), std::string::npos) << v.output;
  const ProgramResult py = skyweave::testing::run_python(
      skyweave::testing::source_dir() + "/coadd/tesssumflag/tests/mask_readback.py",
      {cube, single});
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) {
    GTEST_SKIP() << "astropy is not installed: its read-back was not checked";
  }
  ASSERT_EQ(py.exit_status, 0) << py.output;
  long cube_sum = 0, single_sum = 0;
  for (double p : c.pixels) cube_sum += static_cast<long>(p);
  for (double p : s.pixels) single_sum += static_cast<long>(p);
  EXPECT_EQ(py.output, "8 3x10x10 " + std::to_string(cube_sum) + "\n16 10x10 " +
                           std::to_string(single_sum) + "\n");
}

// Single-plane output alone: both lists and the table name its files.
TEST(TesssumflagTiles, SinglePlaneOnlyListsBoth) {
  TempDir dir;
  write_survey(dir);
  const ProgramResult r = skyweave::testing::run_program(
      "tesssumflag", run_args({"-b", "1", "-o", "mp", "-sp", "sp"}), dir.path(), 20);
  ASSERT_EQ(r.exit_status, 0) << r.output;
  std::string list;
  for (int t : kWritten) {
    char name[40];
    std::snprintf(name, sizeof name, "sp_Tile_%03d_Image.fits\n", t);
    list += name;
  }
  EXPECT_EQ(read_text(dir.file("mp_Tiles_List")), list);
  EXPECT_EQ(read_text(dir.file("sp_Tiles_List")), list);
  const auto table = skyweave::testing::read_int_rows(dir.file("t.tbl"), 5);
  ASSERT_FALSE(table.texts.empty());
  EXPECT_EQ(table.texts.front(), "sp_Tile_001_Image.fits");
  EXPECT_FALSE(std::filesystem::exists(dir.file("mp_Tile_001_Image.fits")));
}

// A mask whose pixels cannot be read (its data cut off) fails the tile
// that needs it: 0x140012, no tile of it, no tables or lists, no
// temporary left; the tiles written before it stay.
TEST(TesssumflagTiles, FailedReadLeavesNoPartialOutput) {
  TempDir dir;
  const auto set = write_survey(dir);
  std::filesystem::resize_file(set.frames[4], 2880);  // mask 5: header only
  const auto before = skyweave::testing::folder_files(dir.path());
  const ProgramResult r =
      skyweave::testing::run_program("tesssumflag", run_args({"-b", "1"}), dir.path(), 20);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tesssumflag Error Message      0x0012: COULDNOTREAD.\n"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("tesssumflag Error in Function  0x0014: READ_DATA.\n"), std::string::npos)
      << r.output;
  std::vector<std::string> finished;
  for (int t : {1, 2, 5}) {
    char name[40];
    std::snprintf(name, sizeof name, "coadd_mask_Tile_%03d_Image.fits", t);
    finished.push_back(name);
  }
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()),
                                        finished);
}

// A cube that cannot be written whole (the file-size limit standing in
// for a full disk): 0x1F001E, no part of it, the older file of its name as
// it was, and no table, map or list.
TEST(TesssumflagTiles, FailedWriteLeavesNoPartialCube) {
  TempDir dir;
  skyweave::synth::write_placed_masks(dir.path(), skyweave::synth::grf_grid(200, 200),
                                      {mask_of(0, 0, 200, 7)});
  skyweave::synth::write_text_file(dir.file("coadd_mask_Tile_001_Image.fits"), "older\n");
  const auto before = skyweave::testing::folder_files(dir.path());
  skyweave::testing::ProgramLimits limits;
  limits.file_size = 100000;  // the cube of 4 planes needs 160000 bytes
  const std::vector<std::string> args = {"-f",    "grf.tbl", "-g",    "geom.tbl", "-to",
                                         "t.tbl", "-ti",     "t.map", "-b",       "15"};
  const auto r = skyweave::testing::run_program_limited("tesssumflag", args, dir.path(), limits);
  EXPECT_EQ(r.exit_status, 64) << r.output;
  EXPECT_NE(r.output.find("tesssumflag Error Message      0x001e: WRITE_DATA.\n"
                          "tesssumflag Error in Function  0x001f: OUTPUT.\n"),
            std::string::npos)
      << r.output;
  skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(dir.path()));
}

}  // namespace
