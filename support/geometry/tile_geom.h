// The division of the grid reference frame into tiles, written once for
// tessshape and the outlier and co-addition modules.
//
// Tiles are near the wished size and may be larger: along an axis of N
// pixels with wished size T the axis has n = N / T tiles, one more when the
// remainder N mod T is above T / 2 (integer divisions); every tile but the
// last is N / n wide, the last N / n + N mod n. A wished size above N, or
// of 0 (below 1 after truncation), gives one tile of the whole axis.
// Tiles are numbered with x fastest, index = ix + nx * iy (0-based); they
// cover the grid exactly, without overlap. Offsets are 0-based GRF pixels.
#pragma once

#include <vector>

#include "support/common/module_status.h"

constexpr int kTileFunction = 0x17;
constexpr int kTileMsgNegative = 0x19;

struct TileSet {
  int columns = 0, rows = 0;  // tiles along x and y
  std::vector<int> width, height, x_offset, y_offset;  // per tile, by index
  int count() const { return static_cast<int>(width.size()); }
};

// grf_tile_geom: the tiles of an n1 x n2 grid.
//   Given:    n1, n2          grid size [px], at least 1
//             tile_x, tile_y  wished tile sizes [px], truncated toward zero
//             print_sizes     verbose: also the first line "nx ny %d %d
//                             tsizex y %d %d\n" (tessshape)
//             status          verbose: "num tiles x y total = %d %d %d\n",
//                             "size = %d %d lastsize = %d %d\n" and a line
//                             per tile
//   Returned: *tiles
//   Result:   true; false with status->code = 0x170019 and
//             "Negative input for tile size\n" when a wished size is below 0.
//   Returns at once (false) when status->code is non-zero on entry.
bool grf_tile_geom(int n1, int n2, double tile_x, double tile_y, bool print_sizes,
                   ModuleStatus* status, TileSet* tiles);
