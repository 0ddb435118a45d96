// tesscull's co-addition modes end to end: the median tiles joined by
// tessjoin against a median taken here, the absolute minimum, the names of
// the tiles and lists, the tile table and map, and the uncertainty list of
// the absolute-minimum mode without uncertainties.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

using skyweave::synth::PlacedFrame;
using skyweave::synth::read_fits_image;
using skyweave::synth::read_text_file;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

constexpr int kNx = 12, kNy = 6;

// Values are multiples of 0.25 from 10.0 to 12.5, which a float holds exactly, and they vary with
// seed, column and row: seed 1 at (0, 0) gives 7 % 11 = 7, so 11.75. The uncertainty is constant
// within a frame and names its seed, 0.6 for seed 1 and 0.7 for seed 2, so a test can tell which
// frame an output uncertainty came from.
PlacedFrame frame(int x, int y, long nx, long ny, int seed) {
  PlacedFrame f;
  f.x_offset = x;
  f.y_offset = y;
  f.nx = nx;
  f.ny = ny;
  for (long j = 0; j < ny; ++j) {
    for (long i = 0; i < nx; ++i) {
      f.values.push_back(static_cast<float>(10.0 + ((seed * 7 + i * 3 + j * 5) % 11) * 0.25));
      f.uncs.push_back(0.5f + 0.1f * static_cast<float>(seed));
    }
  }
  return f;
}

// Five frames over the first ten columns, the third spiked at GRF (4, 3),
// and a sixth alone over the last two columns.
std::vector<PlacedFrame> frames() {
  // Together the first and the sixth frame cover every grid pixel, so no stack is empty. The
  // others start and end at different columns and rows, which makes the stack depth change from
  // place to place, inside tiles as well as between them.
  std::vector<PlacedFrame> f = {frame(0, 0, 10, 6, 1), frame(1, 0, 9, 6, 2), frame(0, 1, 10, 5, 3),
                                frame(2, 1, 8, 5, 4),  frame(0, 0, 6, 6, 5), frame(10, 0, 2, 6, 6)};
  // The index is in the frame's own pixels: the frame starts at GRF row 1, so its row 2, column 4
  // is GRF (4, 3).
  f[2].values[static_cast<std::size_t>(2 * 10 + 4)] = 1000.0f;
  return f;
}

// Sorts its own copy, so the caller's order is kept. The stack must not be empty: with n = 0 the
// even branch would index before the start.
double median_of(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

// Gathers the values of each GRF pixel, row by row over the grid, by shifting each frame pixel by
// its frame's offset. No value is filtered out, which suits these fixtures because they hold no
// NaN.
std::vector<std::vector<double>> stacks(const std::vector<PlacedFrame>& f) {
  std::vector<std::vector<double>> s(kNx * kNy);
  for (const PlacedFrame& p : f) {
    for (long j = 0; j < p.ny; ++j) {
      for (long i = 0; i < p.nx; ++i) {
        s[static_cast<std::size_t>((j + p.y_offset) * kNx + i + p.x_offset)].push_back(
            p.values[static_cast<std::size_t>(j * p.nx + i)]);
      }
    }
  }
  return s;
}

// Checks only that no signal ended the program; the exit status is left to the caller, which
// asserts it.
ProgramResult run(const TempDir& dir, const std::string& program, std::vector<std::string> args) {
  ProgramResult r = skyweave::testing::run_program(program, args, dir.path());
  EXPECT_EQ(r.term_signal, 0) << r.output;
  return r;
}

TEST(TesscullCoadd, MedianTilesJoinedEqualTheMedianOfTheStack) {
  TempDir dir;
  const std::vector<PlacedFrame> f = frames();
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(kNx, kNy), f);
  // Tiles of 4 x 3 over the 12 x 6 grid make 3 x 2 = 6 tiles, the number the table and the map
  // must show below.
  const ProgramResult r = run(dir, "tesscull",
                              {"-f", "grf.tbl", "-g", "geom.tbl", "-mc", "-to", "t.tbl", "-ti",
                               "t.map", "-tx", "4", "-ty", "3", "-o", "run"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  ASSERT_EQ(run(dir, "tessjoin", {"-f", "grf.tbl", "-g", "t.tbl", "-o", "med.fits"}).exit_status,
            0);
  // The uncertainty tiles are joined through their plain list of names, where the image tiles went
  // through the table t.tbl.
  ASSERT_EQ(
      run(dir, "tessjoin", {"-f", "grf.tbl", "-g", "run_run_Tiles_Unc_List", "-o", "unc.fits"})
          .exit_status,
      0);
  const auto med = read_fits_image(dir.file("med.fits"));
  const auto unc = read_fits_image(dir.file("unc.fits"));
  const auto s = stacks(f);
  for (std::size_t k = 0; k < s.size(); ++k) {
    const double m = median_of(s[k]);
    std::vector<double> dev;
    for (double v : s[k]) dev.push_back(std::fabs(v - m));
    EXPECT_FLOAT_EQ(med.pixels[k], static_cast<float>(m)) << k;
    // Columns 10 and 11 hold the sixth frame alone. One value has no spread, so the expected
    // uncertainty there is NaN and not 0.
    if (s[k].size() == 1) {
      EXPECT_TRUE(std::isnan(unc.pixels[k])) << k;
    } else {
      EXPECT_FLOAT_EQ(unc.pixels[k], static_cast<float>(1.4826 * median_of(dev))) << k;
    }
  }
  // Five frames overlap at this pixel. One holds 1000 and the other four at most 12.5, so the
  // median cannot exceed 12.5, while a mean would be above 200.
  EXPECT_LT(med.pixels[3 * kNx + 4], 100.0);  // the spike is gone
  // Names, lists, table and map of PREFIX "run".
  EXPECT_TRUE(std::filesystem::exists(dir.file("run_median_coadd_Tile_001_Image.fits")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("run_median_coadd_Tile_001_Unc.fits")));
  const std::string images = read_text_file(dir.file("run_median_coadd_Tiles_Img_List"));
  EXPECT_EQ(images.substr(0, 37), "run_median_coadd_Tile_001_Image.fits\n");
  const auto table = skyweave::testing::read_int_rows(dir.file("t.tbl"), 5);
  EXPECT_EQ(table.keywords.at("NumTiles"), "6");
  EXPECT_EQ(table.rows.size(), 6u);
  const auto map = skyweave::synth::masked_date_lines(read_text_file(dir.file("t.map")));
  // Four heading lines and one line for each of the 6 tiles. A tile line holds the tile number,
  // the number of frames that overlap it and those frames' numbers. Tile 1 (columns 0 to 3) meets
  // frames 1 to 5; tile 3 (columns 8 to 11) misses frame 5, which ends at column 5, and meets
  // frame 6.
  ASSERT_EQ(map.size(), 10u);
  EXPECT_EQ(map[0], "Tesscull Version 4.2");
  EXPECT_EQ(map[4], "1,5,1,2,3,4,5");
  EXPECT_EQ(map[6], "3,5,1,2,3,4,6");
  std::vector<std::string> verify = {"-q"};
  for (const std::string& name : table.texts) verify.push_back(dir.file(name));
  const ProgramResult v = skyweave::testing::run_program("/usr/bin/fitsverify", verify);
  EXPECT_EQ(v.exit_status, 0) << v.output;
  // One tile gives the same mosaic.
  ASSERT_EQ(run(dir, "tesscull",
                {"-f", "grf.tbl", "-g", "geom.tbl", "-mc", "-to", "one.tbl", "-ti", "one.map", "-o",
                 "one"})
                .exit_status,
            0);
  ASSERT_EQ(run(dir, "tessjoin", {"-f", "grf.tbl", "-g", "one.tbl", "-o", "one.fits"}).exit_status,
            0);
  // Exact equality works here because every grid pixel has a value; a single NaN would make the
  // two vectors unequal.
  EXPECT_EQ(read_fits_image(dir.file("one.fits")).pixels, med.pixels);
}

// Absolute minimum of {2, -2}: the first value keeps its sign; with an
// uncertainty list its uncertainty is kept; without one no uncertainty tile
// is written and the uncertainty list is empty. PREFIX "outlier" drops the
// prefix from every name.
TEST(TesscullCoadd, AbsoluteMinimumKeepsTheFirstSmallest) {
  TempDir dir;
  std::vector<PlacedFrame> f = {frame(0, 0, 4, 3, 1), frame(0, 0, 4, 3, 2)};
  f[0].values.assign(12, 2.0f);
  f[1].values.assign(12, -2.0f);
  // The one pixel where the second frame is strictly smaller in size, 1.5 against 2. Its
  // uncertainty must then be the second frame's 0.7, while the tied pixels keep the first frame's
  // 0.6.
  f[1].values[5] = 1.5f;
  skyweave::synth::write_placed_frames(dir.path(), skyweave::synth::grf_grid(4, 3), f);
  ASSERT_EQ(run(dir, "tesscull",
                {"-f", "grf.tbl", "-g", "geom.tbl", "-minc", "-u", "uncs.lst", "-to", "t.tbl",
                 "-ti", "t.map"})
                .exit_status,
            0);
  const auto image = read_fits_image(dir.file("abs_min_coadd_Tile_001_Image.fits"));
  const auto unc = read_fits_image(dir.file("abs_min_coadd_Tile_001_Unc.fits"));
  EXPECT_EQ(image.pixels[0], 2.0);
  EXPECT_EQ(image.pixels[5], 1.5);
  EXPECT_FLOAT_EQ(unc.pixels[0], 0.6f);
  EXPECT_FLOAT_EQ(unc.pixels[5], 0.7f);
  EXPECT_EQ(read_text_file(dir.file("outlier_Tiles_Unc_List")),
            "abs_min_coadd_Tile_001_Unc.fits\n");
  EXPECT_EQ(read_text_file(dir.file("abs_min_coadd_Tiles_Img_List")),
            "abs_min_coadd_Tile_001_Image.fits\n");
  // The first run's uncertainty tile must go before the second run, or the check that none is
  // written would find the old file.
  std::filesystem::remove(dir.file("abs_min_coadd_Tile_001_Unc.fits"));
  ASSERT_EQ(run(dir, "tesscull",
                {"-f", "grf.tbl", "-g", "geom.tbl", "-minc", "-to", "t.tbl", "-ti", "t.map"})
                .exit_status,
            0);
  EXPECT_FALSE(std::filesystem::exists(dir.file("abs_min_coadd_Tile_001_Unc.fits")));
  EXPECT_EQ(read_text_file(dir.file("outlier_Tiles_Unc_List")), "");
  EXPECT_EQ(read_fits_image(dir.file("abs_min_coadd_Tile_001_Image.fits")).pixels[0], 2.0);
}

}  // namespace
