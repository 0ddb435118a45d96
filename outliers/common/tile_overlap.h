// Where a frame (or any image placed on the grid reference frame) and a
// tile of the grid share pixels. Every outlier and co-addition module asks
// this for each tile and frame before it reads anything.
//
// Pixel convention: rectangles are closed ranges of 0-based GRF pixel
// indices (first and last column, first and last row), held as floats
// that carry whole numbers, as the callers hand them over.
#pragma once

#include "support/geometry/tile_geom.h"

struct GrfRect {
  float col0 = 0.0f, col1 = 0.0f;  // first and last column
  float row0 = 0.0f, row1 = 0.0f;  // first and last row
};

// The shared pixels, counted from the tile's first pixel and from the
// image's first pixel (closed ranges, 0-based).
struct TileImageOverlap {
  int tile_col0 = 0, tile_row0 = 0, tile_col1 = 0, tile_row1 = 0;
  int image_col0 = 0, image_row0 = 0, image_col1 = 0, image_row1 = 0;
};

// tile_rect: tile k of the tiling as a rectangle.
GrfRect tile_rect(const TileSet& tiles, int k);

// image_rect: an image of nx x ny pixels whose first pixel is GRF pixel
// (x_offset, y_offset); the last pixel is formed without int overflow.
GrfRect image_rect(int x_offset, int y_offset, int nx, int ny);

// The GRF pixel range an image may occupy: first and last pixel within
// -2^30 .. 2^30, so that offsets, sizes and their sums and differences all
// stay within int.
inline constexpr long long kGrfPixelLimit = 1LL << 30;

// grf_span_fits: true when an image of `size` pixels (1 or more) whose first
// pixel is GRF pixel `offset` lies within the range above; readers of
// offset keywords and columns refuse the image otherwise.
inline bool grf_span_fits(long long offset, long long size) {
  return size >= 1 && offset >= -kGrfPixelLimit && offset + size - 1 <= kGrfPixelLimit;
}

// get_tile_img_pixs: the intersection of the tile and the image.
//   Given:    verbose  non-zero: for an overlap, prints the line
//                      "chks= %d %d %d %d %d %d %d %d %d %d %d \n" of the
//                      eleven corner and crossing cases (1 or 0 each)
//             tile, image
//   Returned: *flag     set to 1 when they share at least one pixel, left
//                       as it was otherwise: callers clear it first
//             *overlap  the shared pixels when they do; untouched otherwise
void get_tile_img_pixs(int verbose, const GrfRect& tile, const GrfRect& image, int* flag,
                       TileImageOverlap* overlap);

// get_tile_img_pixs_zeroed: the same, with every bound of *overlap set to
// 0 first (the outlier detector's form).
void get_tile_img_pixs_zeroed(int verbose, const GrfRect& tile, const GrfRect& image, int* flag,
                              TileImageOverlap* overlap);
