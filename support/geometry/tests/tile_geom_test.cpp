// The tiling rule of the grid: sizes and counts per axis, numbering with x
// fastest, and tiles that cover the grid exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/geometry/tile_geom.h"

namespace {

// Runs grf_tile_geom over a table of grids and wished tile sizes, then checks numbering, refusals
// and printed text in separate tests. A TileCase lists sizes per axis only; tile k is expected to
// be widths[k % nx] by heights[k / nx]. The offsets are checked by expect_exact_cover, which
// counts the hits on each pixel without using the tiling rule.
struct TileCase {
  const char* what;
  int n1, n2;
  double tx, ty;
  std::vector<int> widths;   // along x, left to right
  std::vector<int> heights;  // along y, bottom to top
};

// Every grid pixel lies in exactly one tile, and tile k is column k % nx,
// row k / nx with the axis sizes given.
void expect_exact_cover(const TileSet& t, int n1, int n2) {
  std::vector<int> hits(static_cast<std::size_t>(n1) * n2, 0);
  for (int k = 0; k < t.count(); ++k) {
    for (int y = t.y_offset[k]; y < t.y_offset[k] + t.height[k]; ++y) {
      for (int x = t.x_offset[k]; x < t.x_offset[k] + t.width[k]; ++x) {
        // The bounds come before the count: a tile past the right edge would otherwise be counted
        // in the next row, and one past the top would write outside hits.
        ASSERT_TRUE(x >= 0 && x < n1 && y >= 0 && y < n2) << "tile " << k << " leaves the grid";
        ++hits[static_cast<std::size_t>(y) * n1 + x];
      }
    }
  }
  for (std::size_t i = 0; i < hits.size(); ++i) {
    // A count of 0 is a gap between tiles, 2 or more an overlap.
    ASSERT_EQ(hits[i], 1) << "pixel " << i % n1 << "," << i / n1;
  }
}

TEST(TileGeom, DividesTheGridAsTheRuleSays) {
  // Two cases sit on either side of the half-tile limit. 1000 by 150 leaves 100, above 75, so 6
  // tiles become 7 of 142 and the last takes 6 more, 148. 1000 by 400 leaves 200, which is not
  // above 200, so the count stays 2.
  const std::vector<TileCase> cases = {
      {"1000 x 700 by 300 x 400", 1000, 700, 300, 400, {333, 333, 334}, {350, 350}},
      {"remainder above half a tile adds one", 1000, 10, 150, 0,
       {142, 142, 142, 142, 142, 142, 148}, {10}},
      {"1000 by 400 gives two of 500", 1000, 600, 400, 300, {500, 500}, {300, 300}},
      {"1001 by 500", 1001, 5, 500, 0, {500, 501}, {5}},
      {"tile larger than the grid", 100, 80, 150, 20, {100}, {20, 20, 20, 20}},
      {"tile equal to the grid", 100, 80, 100, 80, {100}, {80}},
      {"both sizes 0", 120, 90, 0, 0, {120}, {90}},
      {"both below 1", 120, 90, 0.7, 0.2, {120}, {90}},
      {"250.7 is used as 250", 1000, 10, 250.7, 0, {250, 250, 250, 250}, {10}},
      {"0 on x only: the whole axis", 120, 90, 0, 30, {120}, {30, 30, 30}},
      {"0 on y only: the whole axis", 120, 90, 40, 0.5, {40, 40, 40}, {90}},
      {"one-pixel tiles", 3, 2, 1, 1, {1, 1, 1}, {1, 1}},
  };
  for (const TileCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The status is new for each case, since a code left by one would make the next call return
    // false at once.
    ModuleStatus status;
    TileSet t;
    ASSERT_TRUE(grf_tile_geom(c.n1, c.n2, c.tx, c.ty, true, &status, &t));
    EXPECT_EQ(status.code, 0);
    const int nx = static_cast<int>(c.widths.size()), ny = static_cast<int>(c.heights.size());
    EXPECT_EQ(t.columns, nx);
    EXPECT_EQ(t.rows, ny);
    // This has to stop the test on a mismatch, because surplus tiles would make k / nx run past
    // the end of heights.
    ASSERT_EQ(t.count(), nx * ny);
    for (int k = 0; k < t.count(); ++k) {
      EXPECT_EQ(t.width[k], c.widths[k % nx]) << "tile " << k;
      EXPECT_EQ(t.height[k], c.heights[k / nx]) << "tile " << k;
    }
    expect_exact_cover(t, c.n1, c.n2);
  }
}

TEST(TileGeom, NumbersTilesWithXFastest) {
  ModuleStatus status;
  TileSet t;
  ASSERT_TRUE(grf_tile_geom(1000, 700, 300, 400, true, &status, &t));
  // tile 1 (index 0) 333 x 350 at (0, 0); tile 3 334 x 350 at (666, 0);
  // tile 4 333 x 350 at (0, 350).
  EXPECT_EQ(t.x_offset[0], 0);
  EXPECT_EQ(t.y_offset[0], 0);
  EXPECT_EQ(t.width[2], 334);
  // Offsets advance by the ordinary width, 2 * 333, although this last tile is 334 wide.
  EXPECT_EQ(t.x_offset[2], 666);
  EXPECT_EQ(t.y_offset[2], 0);
  EXPECT_EQ(t.width[3], 333);
  EXPECT_EQ(t.x_offset[3], 0);
  EXPECT_EQ(t.y_offset[3], 350);
}

TEST(TileGeom, RefusesNegativeSizesAndInheritsFailure) {
  // -0.5 would truncate to 0 and be taken for a whole axis, so this pair shows that the sign is
  // tested before truncation.
  for (const auto& sizes : std::vector<std::pair<double, double>>{{-1, 10}, {10, -0.5}}) {
    ModuleStatus status;
    TileSet t;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(grf_tile_geom(100, 100, sizes.first, sizes.second, true, &status, &t));
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Negative input for tile size\n");
    // The code holds the function number 0x17 above the low 16 bits and the message number 0x19 in
    // them.
    EXPECT_EQ(status.code, 0x170019);
  }
  ModuleStatus failed{0x040006, 0};
  TileSet t;
  // The sizes are valid, so only the code set on entry can cause this refusal, and it must come
  // back unchanged.
  EXPECT_FALSE(grf_tile_geom(100, 100, 10, 10, true, &failed, &t));
  EXPECT_EQ(failed.code, 0x040006);
}

TEST(TileGeom, VerboseLines) {
  for (bool sizes_line : {true, false}) {
    ModuleStatus status{0, 1};
    TileSet t;
    testing::internal::CaptureStdout();
    // 5 on x gives two columns and 0 on y one row of 6, hence two tile lines.
    grf_tile_geom(10, 6, 5, 0, sizes_line, &status, &t);
    std::fflush(stdout);
    const std::string body =
        "num tiles x y total = 2 1 2\n"
        "size = 5 6 lastsize = 5 6\n"
        "#x 0 #y 0 loc 0: Xsiz Ysiz 5 6 Xoff Yoff =  0 0\n"
        "#x 1 #y 0 loc 1: Xsiz Ysiz 5 6 Xoff Yoff =  5 0\n";
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              (sizes_line ? std::string("nx ny 10 6 tsizex y 5 0\n") : std::string()) + body);
  }
}

}  // namespace
