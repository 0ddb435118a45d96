// Tile-image overlap: the intersection of two closed rectangles.
#include "outliers/common/tile_overlap.h"

#include <algorithm>
#include <cstdio>

namespace {

// Intersects a tile and an image as closed float ranges and gives the shared pixels relative to
// each one's first pixel. Both rectangles come from offset and size through image_rect, which
// makes the last pixel inclusive. The case line is printed only after an overlap is found and has
// no effect on the bounds.
bool within(float lo, float x, float hi) { return lo <= x && x <= hi; }

// The eleven cases the verbose line reports: the image's four corners in
// the tile, then the ways an image wider or taller than the tile crosses it.
void print_cases(const GrfRect& tile, const GrfRect& im) {
  const float u = tile.col0, w = tile.col1, p = tile.row0, q = tile.row1;
  const float t = im.col0, v = im.col1, g = im.row0, h = im.row1;
  // Corners of the image inside the tile: first column and row, then last column with first row,
  // first column with last row, and last of both.
  const int chks = within(u, t, w) && within(p, g, q);
  const int H = within(p, g, q) && within(u, v, w);
  const int F = within(u, t, w) && within(p, h, q);
  const int E = within(u, v, w) && within(p, h, q);
  int L = 0, K = 0, J = 0, I = 0, O = 0, N = 0, M = 0;
  // Strict on both sides, so an image that only reaches a tile edge is not wider. The order of the
  // tests matters: enclosing rows come first, then rows inside the tile, then a crossing of its
  // first or last row.
  if (t < u && w < v) {
    if (g <= p && q <= h)
      L = 1;
    else if (g >= p && q >= h)
      I = 1;
    else if (within(g, p, h))
      K = 1;
    else if (within(g, q, h))
      J = 1;
  }
  // The same for an image taller than the tile. An enclosing image can set L in both blocks.
  if (g < p && q < h) {
    if (t <= u && w <= v)
      L = 1;
    else if (within(t, u, v))
      O = 1;
    else if (within(t, w, v))
      N = 1;
    else if (t >= u && w >= v)
      M = 1;
  }
  std::printf("chks= %d %d %d %d %d %d %d %d %d %d %d \n", chks, H, F, E, L, K, J, I, O, N, M);
}

}  // namespace

GrfRect tile_rect(const TileSet& tiles, int k) {
  return image_rect(tiles.x_offset[k], tiles.y_offset[k], tiles.width[k], tiles.height[k]);
}

GrfRect image_rect(int x_offset, int y_offset, int nx, int ny) {
  GrfRect r;
  r.col0 = static_cast<float>(x_offset);
  // Widened before adding, because offset plus size may pass the int range before the 1 comes off.
  // Offset 10 and size 50 end at 59.
  r.col1 = static_cast<float>(static_cast<long long>(x_offset) + nx - 1);
  r.row0 = static_cast<float>(y_offset);
  r.row1 = static_cast<float>(static_cast<long long>(y_offset) + ny - 1);
  return r;
}

void get_tile_img_pixs(int verbose, const GrfRect& tile, const GrfRect& image, int* flag,
                       TileImageOverlap* overlap) {
  // The later first pixel and the earlier last one: rows 10 to 19 against 5 to 11 share 10 to 11.
  const float col0 = std::max(image.col0, tile.col0), col1 = std::min(image.col1, tile.col1);
  const float row0 = std::max(image.row0, tile.row0), row1 = std::min(image.row1, tile.row1);
  // One shared column passes, as 9 <= 9, and direct neighbours fail, as 10 <= 9 does not hold.
  // Returning here, before any write, is what keeps the caller's flag and bounds.
  if (!(col0 <= col1 && row0 <= row1)) return;
  *flag = 1;
  if (verbose) print_cases(tile, image);
  // Whole numbers at or above the origin, so the cast drops no fraction and the result is not
  // negative.
  overlap->tile_col0 = static_cast<int>(col0 - tile.col0);
  overlap->tile_col1 = static_cast<int>(col1 - tile.col0);
  overlap->tile_row0 = static_cast<int>(row0 - tile.row0);
  overlap->tile_row1 = static_cast<int>(row1 - tile.row0);
  overlap->image_col0 = static_cast<int>(col0 - image.col0);
  overlap->image_col1 = static_cast<int>(col1 - image.col0);
  overlap->image_row0 = static_cast<int>(row0 - image.row0);
  overlap->image_row1 = static_cast<int>(row1 - image.row0);
}

void get_tile_img_pixs_zeroed(int verbose, const GrfRect& tile, const GrfRect& image, int* flag,
                              TileImageOverlap* overlap) {
  *overlap = TileImageOverlap{};
  // Only the bounds were reset; the flag keeps its earlier value when nothing is shared.
  get_tile_img_pixs(verbose, tile, image, flag, overlap);
}
