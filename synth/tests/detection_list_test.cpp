// detectionlist: stars placed on the GRF within the seeded scatter, each
// tied to the tile that holds its detection, rows sorted by tile, stars
// in no tile left out; the program writes the table that the suite's
// TARN reader reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "synth/detection_list.h"
#include "synth/fits_frames.h"
#include "synth/synthsky.h"
#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"
#include "tests/support/tables/tarn_readback.h"

namespace {

// Checks that simulated detections follow from a star list, a GRF table and a tile table. SetUp
// writes the three inputs into a temporary directory that each test gets afresh, and keeps the
// unscattered pixel positions in memory. One test calls make_detections directly and compares it
// with those positions and with expected_tile, an independent tile rule. The other runs the
// detectionlist program on the same files and compares its table with make_detections for the same
// seed, so it relies on the first for correctness.
class DetectionList : public ::testing::Test {
 protected:
  void SetUp() override {
    grid.nx = 100;
    grid.ny = 80;
    grid.crpix1 = 50.5;
    grid.crpix2 = 40.5;
    // The table's grid takes its size and reference pixel from grid, because the stars are placed
    // through grid but read back through the table; if the two differ, every position check
    // shifts.
    SynthGrid g;
    g.crpix1 = grid.crpix1;
    g.crpix2 = grid.crpix2;
    g.naxis1 = grid.nx;
    g.naxis2 = grid.ny;
    skyweave::synth::write_text_file(dir.file("grf.tbl"), synth_grf_table(g));
    // tesssum's 2 x 2 tiles of 50 x 40; tile 3 has no data and no row.
    std::string tiles =
        "\\int NumTiles = 4\n"
        "|Tile_id|ImageX|ImageY| OffsetX | OffsetY | filename |\n"
        "| int   | int  |  int |   int   |    int  | char     |\n";
    for (int t : {1, 2, 4}) {
      char row[96];
      // The field widths line up with the header bars: %8d covers the first bar and the seven
      // characters of Tile_id. Tile 4 gets offsets 50 and 40, tile 2 gets 50 and 0.
      std::snprintf(row, sizeof row, "%8d %6d %6d %9d %9d  m_Tile_%03d_Image.fits\n", t, 50, 40,
                    50 * ((t - 1) % 2), 40 * ((t - 1) / 2), t);
      tiles += row;
    }
    skyweave::synth::write_text_file(dir.file("tiles.tbl"), tiles);
    // Stars by GRF position, not in tile order; the last two in no tile.
    const double pixels[][2] = {{80, 70},     {10.2, 12.7}, {75, 20}, {20.6, 30.1},
                                {49.9, 39.9}, {30, 60},     {150, 20}};
    skyweave::synth::TarnTableSpec truth;
    truth.columns = {
        {"id", 6, "int"}, {"ra", 18, "double"}, {"dec", 18, "double"}, {"flux", 10, "double"}};
    int id = 1;
    for (const auto& p : pixels) {
      double ra = 0, dec = 0;
      skyweave::synth::frame_pixel_to_sky(grid, p[0], p[1], &ra, &dec);
      char r[32], d[32];
      std::snprintf(r, sizeof r, "%.12f", ra);
      std::snprintf(d, sizeof d, "%.12f", dec);
      // Ids count from 1 in the order of positions, so star id is found at positions[id - 1].
      truth.rows.emplace_back(std::vector<std::string>{std::to_string(id++), r, d, "100"});
      positions.push_back({p[0], p[1]});
    }
    skyweave::synth::write_text_file(dir.file("stars.tbl"),
                                     skyweave::synth::tarn_table_text(truth));
  }

  // The tile of the 2 x 2 layout that holds the pixel of (x, y), 0 for none.
  static int expected_tile(double x, double y) {
    // Pixel n spans n - 0.5 to n + 0.5, so x = 49.9 gives zero-based column 49 and x = 50.5 gives
    // 50. floor, unlike a bare cast, sends x = 0.2 to -1 and so off the grid.
    const int column = static_cast<int>(std::floor(x - 0.5)),
              row = static_cast<int>(std::floor(y - 0.5));
    if (column < 0 || column >= 100 || row < 0 || row >= 80) return 0;
    // Tiles number along x first: (80, 70) is column 79, row 69, giving 1 + 1 + 2 = 4.
    const int tile = 1 + column / 50 + 2 * (row / 40);
    return tile == 3 ? 0 : tile;
  }

  skyweave::synth::TempDir dir;
  skyweave::synth::FrameDescription grid;
  std::vector<std::pair<double, double>> positions;
};

TEST_F(DetectionList, DetectionsAreTheStarsScatteredAndSortedByTile) {
  const std::vector<TruthStar> stars = read_truth_list(dir.file("stars.tbl"));
  const skyweave::WcsPtr grf = read_grf_wcs(dir.file("grf.tbl"));
  const std::vector<TileBox> tiles = read_tile_table(dir.file("tiles.tbl"));
  ASSERT_EQ(tiles.size(), 3u);
  // Starting at -1 makes the sum below fail if the count is never set.
  int left_out = -1;
  const std::vector<Detection> d = make_detections(stars, grf.get(), tiles, 5, 0.3, &left_out);
  ASSERT_EQ(d.size() + left_out, stars.size());
  // Stars 6 and 7 lie much more than 0.3 pixel from any listed tile, so no scatter can bring them
  // in.
  EXPECT_GE(left_out, 2);
  double largest = 0.0;
  for (size_t k = 0; k < d.size(); ++k) {
    const auto& truth = positions[static_cast<size_t>(d[k].srcid - 1)];
    EXPECT_LE(std::fabs(d[k].x - truth.first), 0.3 + 1e-9) << d[k].srcid;
    EXPECT_LE(std::fabs(d[k].y - truth.second), 0.3 + 1e-9) << d[k].srcid;
    largest =
        std::max({largest, std::fabs(d[k].x - truth.first), std::fabs(d[k].y - truth.second)});
    // The tile must follow the scattered position, not the true one.
    EXPECT_EQ(d[k].tileid, expected_tile(d[k].x, d[k].y)) << d[k].srcid;
    if (k > 0) {
      EXPECT_LE(d[k - 1].tileid, d[k].tileid);
      // Within a tile the ids rise, so the expected order here is 2, 4, 5, 3, 1.
      if (d[k - 1].tileid == d[k].tileid) {
        EXPECT_LT(d[k - 1].srcid, d[k].srcid);
      }
    }
  }
  EXPECT_GT(largest, 0.05);  // the positions are moved
  // The same seed gives the same table; another seed another one.
  int again = 0;
  EXPECT_EQ(detection_table_text(make_detections(stars, grf.get(), tiles, 5, 0.3, &again)),
            detection_table_text(d));
  EXPECT_NE(detection_table_text(make_detections(stars, grf.get(), tiles, 6, 0.3, &again)),
            detection_table_text(d));
}

TEST_F(DetectionList, ProgramWritesTheDetectionTable) {
  const skyweave::testing::ProgramResult run =
      skyweave::testing::run_program(skyweave::testing::harness_path("detectionlist"),
                                     {dir.file("stars.tbl"), dir.file("grf.tbl"),
                                      dir.file("tiles.tbl"), dir.file("det.tbl"), "5"});
  ASSERT_EQ(run.exit_status, 0) << run.output;
  const skyweave::testing::TarnCells t = skyweave::testing::read_tarn_cells(dir.file("det.tbl"));
  EXPECT_EQ(t.names, (std::vector<std::string>{"srcid", "x", "y", "tileid"}));
  EXPECT_EQ(t.types, (std::vector<std::string>{"int", "real", "real", "int"}));
  const std::vector<TruthStar> stars = read_truth_list(dir.file("stars.tbl"));
  int left_out = 0;
  // The program is given seed 5 but no scatter, so 0.3 here must equal its default.
  const std::vector<Detection> d =
      make_detections(stars, read_grf_wcs(dir.file("grf.tbl")).get(),
                      read_tile_table(dir.file("tiles.tbl")), 5, 0.3, &left_out);
  ASSERT_EQ(t.rows.size(), d.size());
  for (size_t k = 0; k < d.size(); ++k) {
    EXPECT_EQ(std::stoi(t.rows[k][0]), d[k].srcid);
    // The tolerance leaves room for the rounding of the written decimals.
    EXPECT_NEAR(std::stod(t.rows[k][1]), d[k].x, 1e-4);
    EXPECT_NEAR(std::stod(t.rows[k][2]), d[k].y, 1e-4);
    EXPECT_EQ(std::stoi(t.rows[k][3]), d[k].tileid);
  }
  EXPECT_NE(run.output.find(std::to_string(left_out) + " stars in no tile"), std::string::npos)
      << run.output;

  // Only the star list is absent; SetUp wrote the other two inputs.
  const skyweave::testing::ProgramResult bad = skyweave::testing::run_program(
      skyweave::testing::harness_path("detectionlist"),
      {dir.file("missing.tbl"), dir.file("grf.tbl"), dir.file("tiles.tbl"), dir.file("det2.tbl")});
  EXPECT_EQ(bad.exit_status, 64);
  EXPECT_NE(bad.output.find("cannot read"), std::string::npos) << bad.output;
}

}  // namespace
