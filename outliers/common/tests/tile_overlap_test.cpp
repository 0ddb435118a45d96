// The tile-image overlap: the cases of a frame against a tile, the rule
// that only an overlap touches the caller's flag and bounds, and the
// intersection against a pixel-by-pixel count over many placements.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "outliers/common/tile_overlap.h"
#include "synth/seeded_random.h"

namespace {

// Tests the tile-image intersection against hand-worked bounds, against the printed case line and
// against a brute-force pixel count. The table cases run both forms of the call, one on bounds
// preset to a marker and one that zeroes them first, so a stray write shows up. The random test
// derives its expected bounds without using the rectangle arithmetic under test.
struct OverlapCase {
  const char* what;
  GrfRect tile, image;
  bool overlaps;
  TileImageOverlap expected;  // tile-relative, then image-relative bounds
};

// Columns come first, then rows, both ends included: rect(10, 59, 20, 69) is 50 by 50 pixels.
GrfRect rect(float c0, float c1, float r0, float r1) { return GrfRect{c0, c1, r0, r1}; }

// Unlike rect, this takes corners: column and row of the first pixel, then of the last, for the
// tile and then for the image.
TileImageOverlap bounds(int tc0, int tr0, int tc1, int tr1, int ic0, int ir0, int ic1, int ir1) {
  return TileImageOverlap{tc0, tr0, tc1, tr1, ic0, ir0, ic1, ir1};
}

// Bounds of a real overlap count from a first pixel and are never negative, so -7 can only mean
// that nothing was written.
const TileImageOverlap kUntouched = bounds(-7, -7, -7, -7, -7, -7, -7, -7);

bool same(const TileImageOverlap& a, const TileImageOverlap& b) {
  return a.tile_col0 == b.tile_col0 && a.tile_row0 == b.tile_row0 && a.tile_col1 == b.tile_col1 &&
         a.tile_row1 == b.tile_row1 && a.image_col0 == b.image_col0 &&
         a.image_row0 == b.image_row0 && a.image_col1 == b.image_col1 &&
         a.image_row1 == b.image_row1;
}

TEST(TileOverlap, Cases) {
  // In the first case, columns 15 to 24 less the tile's 10 give 5 to 14, and rows 30 to 34 less 20
  // give 10 to 14. The last two cases are direct neighbours, 9 against 10, which share no pixel
  // because both ends are inclusive.
  const std::vector<OverlapCase> cases = {
      {"image inside the tile", rect(10, 59, 20, 69), rect(15, 24, 30, 34), true,
       bounds(5, 10, 14, 14, 0, 0, 9, 4)},
      {"tile inside the image", rect(10, 19, 20, 29), rect(0, 99, 0, 99), true,
       bounds(0, 0, 9, 9, 10, 20, 19, 29)},
      {"touching along the tile's last column", rect(0, 9, 0, 9), rect(9, 20, 3, 5), true,
       bounds(9, 3, 9, 5, 0, 0, 0, 2)},
      {"across the tile's first row", rect(10, 19, 10, 19), rect(12, 14, 5, 11), true,
       bounds(2, 0, 4, 1, 0, 5, 2, 6)},
      {"wider than the tile, rows inside", rect(10, 19, 10, 19), rect(0, 30, 12, 13), true,
       bounds(0, 2, 9, 3, 10, 0, 19, 1)},
      {"right of the tile", rect(0, 9, 0, 9), rect(10, 20, 0, 9), false, kUntouched},
      {"above the tile", rect(0, 9, 0, 9), rect(0, 9, 10, 12), false, kUntouched},
  };
  for (const OverlapCase& c : cases) {
    int flag = 0;
    TileImageOverlap o = kUntouched;
    get_tile_img_pixs(0, c.tile, c.image, &flag, &o);
    EXPECT_EQ(flag, c.overlaps ? 1 : 0) << c.what;
    EXPECT_TRUE(same(o, c.expected)) << c.what;
    // The flag is only ever set; the other form zeroes the bounds first.
    int set_flag = 1;
    TileImageOverlap zeroed = kUntouched;
    get_tile_img_pixs_zeroed(0, c.tile, c.image, &set_flag, &zeroed);
    EXPECT_EQ(set_flag, 1) << c.what;
    // Without an overlap the zeroing still happens, so the marker must be gone here, whereas the
    // plain form keeps it.
    EXPECT_TRUE(same(zeroed, c.overlaps ? c.expected : TileImageOverlap{})) << c.what;
  }
}

TEST(TileOverlap, VerboseNamesTheCases) {
  int flag = 0;
  TileImageOverlap o;
  testing::internal::CaptureStdout();
  get_tile_img_pixs(1, rect(10, 59, 20, 69), rect(15, 24, 30, 34), &flag, &o);
  get_tile_img_pixs(1, rect(10, 19, 20, 29), rect(0, 99, 0, 99), &flag, &o);
  get_tile_img_pixs(1, rect(0, 9, 0, 9), rect(10, 20, 0, 9), &flag, &o);
  // The first line has all four image corners in the tile, the second only the fifth case, an
  // image that encloses the tile. The third call finds no overlap and prints nothing.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "chks= 1 1 1 1 0 0 0 0 0 0 0 \n"
            "chks= 0 0 0 0 1 0 0 0 0 0 0 \n");
}

// Over random placements the overlap is exactly the set of pixels both
// rectangles hold, in both frames of reference.
TEST(TileOverlap, EqualsThePixelsBothHold) {
  // The fixed seed repeats the same placements, so a reported trial number can be reproduced.
  skyweave::synth::SeededRandom rng(11);
  auto draw = [&rng](int lo, int hi) {
    // The + 1 lets hi itself be drawn.
    return lo + static_cast<int>(rng.uniform() * (hi - lo + 1));
  };
  for (int trial = 0; trial < 2000; ++trial) {
    // Sizes start at 1 because a size of 0 would put the last pixel before the first. Images may
    // start at -5, left of or above every tile.
    const int tx = draw(0, 20), ty = draw(0, 20), tw = draw(1, 12), th = draw(1, 12);
    const int ix = draw(-5, 30), iy = draw(-5, 30), iw = draw(1, 15), ih = draw(1, 15);
    // An empty range to begin with: the minima lie above every pixel tried and the maxima below,
    // as tiles start at 0 or later. A c1 still at -1 after the loops therefore means no shared
    // pixel.
    int c0 = 1 << 20, c1 = -1, r0 = 1 << 20, r1 = -1;
    for (int y = ty; y < ty + th; ++y) {
      for (int x = tx; x < tx + tw; ++x) {
        // Half-open tests on offset and size, kept apart from the closed float rectangles that the
        // function receives.
        if (x < ix || x >= ix + iw || y < iy || y >= iy + ih) continue;
        c0 = std::min(c0, x);
        c1 = std::max(c1, x);
        r0 = std::min(r0, y);
        r1 = std::max(r1, y);
      }
    }
    int flag = 0;
    TileImageOverlap o = kUntouched;
    get_tile_img_pixs(0, image_rect(tx, ty, tw, th), image_rect(ix, iy, iw, ih), &flag, &o);
    const bool shared = c1 >= 0;
    ASSERT_EQ(flag, shared ? 1 : 0) << trial;
    if (!shared) {
      EXPECT_TRUE(same(o, kUntouched));
      continue;
    }
    // The counted range is in GRF pixels; taking off each origin gives the two relative ranges.
    // With tx = 10, ix = 12 and c0 = 12 the first columns are 2 and 0.
    ASSERT_TRUE(
        same(o, bounds(c0 - tx, r0 - ty, c1 - tx, r1 - ty, c0 - ix, r0 - iy, c1 - ix, r1 - iy)))
        << trial;
  }
}

}  // namespace
