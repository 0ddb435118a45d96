// The tiling rule of the grid reference frame.
#include "support/geometry/tile_geom.h"

#include <cstdio>

#include "support/module/module_numbers.h"

namespace {

// Divides the two axes independently and combines them into one list of tiles, row by row.
// grf_tile_geom tests the inherited status and the signs before it touches *tiles, so a refused
// call leaves the caller's set as it was. The four vectors grow together, which keeps one index
// valid for all of them.
struct AxisTiles {
  int count = 1;
  int size = 0;       // every tile but the last
  int last_size = 0;  // the last tile
};

AxisTiles divide_axis(int n, int t) {
  AxisTiles a;
  // A size of 0 must not reach the division, and t <= n ensures a count of at least 1 for the
  // divisions below.
  if (t > 0 && t <= n) {
    // For odd t the half is rounded down: n = 13, t = 5 leaves 3, above 2, giving 3 tiles of 4, 4
    // and 5.
    a.count = n / t + (n % t > t / 2 ? 1 : 0);
  }
  a.size = n / a.count;
  a.last_size = a.size + n % a.count;
  return a;
}

}  // namespace

bool grf_tile_geom(int n1, int n2, double tile_x, double tile_y, bool print_sizes,
                   ModuleStatus* status, TileSet* tiles) {
  if (module_inherits_failure(status)) return false;
  if (tile_x < 0 || tile_y < 0) {
    std::printf("Negative input for tile size\n");
    status->code = module_code(kTileFunction, kTileMsgNegative);
    return false;
  }
  const int t1 = module_double_to_int(tile_x), t2 = module_double_to_int(tile_y);
  if (status->verbose && print_sizes) {
    std::printf("nx ny %d %d tsizex y %d %d\n", n1, n2, t1, t2);
  }
  const AxisTiles ax = divide_axis(n1, t1), ay = divide_axis(n2, t2);
  *tiles = TileSet{};
  tiles->columns = ax.count;
  tiles->rows = ay.count;
  if (status->verbose) {
    std::printf("num tiles x y total = %d %d %d\n", ax.count, ay.count, ax.count * ay.count);
    std::printf("size = %d %d lastsize = %d %d\n", ax.size, ay.size, ax.last_size, ay.last_size);
  }
  for (int iy = 0; iy < ay.count; ++iy) {
    for (int ix = 0; ix < ax.count; ++ix) {
      const int w = ix == ax.count - 1 ? ax.last_size : ax.size;
      const int h = iy == ay.count - 1 ? ay.last_size : ay.size;
      tiles->width.push_back(w);
      tiles->height.push_back(h);
      tiles->x_offset.push_back(ix * ax.size);
      tiles->y_offset.push_back(iy * ay.size);
      if (status->verbose) {
        std::printf("#x %d #y %d loc %d: Xsiz Ysiz %d %d Xoff Yoff =  %d %d\n", ix, iy,
                    ix + ax.count * iy, w, h, ix * ax.size, iy * ay.size);
      }
    }
  }
  return true;
}
