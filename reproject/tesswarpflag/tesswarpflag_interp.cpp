// do_interp_mask: bit masks onto the frame box without resampling.
//
// Every flagged input pixel's four corners are carried through the
// two-plane transform; its quadrilateral, in the box's 0-based continuous
// pixel coordinates, ORs the pixel's 16 bits into every box pixel it
// overlaps. A pixel of value 0 could change nothing, so its value is
// tested before its corners are transformed: masks are mostly 0, and the
// transforms are the cost of the step. The OR makes the result independent
// of the order of the pixels.
#include <cstdio>

#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/overlap.h"

namespace px = skyweave::pixel;

namespace {

// The pixel's corners (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1) in box
// coordinates; false when one of them cannot be mapped.
bool map_corners(const TwoPlaneRecord* rec, int i, int j, int ox, int oy, double x[4],
                 double y[4]) {
  static const int kDi[4] = {0, 1, 1, 0}, kDj[4] = {0, 0, 1, 1};
  for (int c = 0; c < 4; ++c) {
    double gx = 0.0, gy = 0.0;
    const int s =
        plane1_to_plane2_transform(px::fits_edge(i + kDi[c]), px::fits_edge(j + kDj[c]), &gx,
                                   &gy, rec);
    if (s != kTwoPlaneOnImage && s != kTwoPlaneOffImage) return false;
    x[c] = px::fits_to_continuous(gx - ox);
    y[c] = px::fits_to_continuous(gy - oy);
  }
  return true;
}

void print_box(const std::int16_t* image, int w, int h) {
  for (int j = 0; j < h; ++j) {
    for (int i = 0; i < w; ++i) {
      const int k = j * w + i;
      std::printf("i j k %d %d %d img %d \n", i, j, k, image[k]);
    }
  }
}

}  // namespace

void do_interp_mask(const TwinGrid* grid, ModuleStatus* status, const TwinFrame* frame,
                    const TwoPlaneRecord* rec, const std::int16_t* pixels, std::int16_t* image) {
  const int ox = static_cast<int>(grid->offset_x), oy = static_cast<int>(grid->offset_y);
  const int w = grid->image_x, h = grid->image_y;
  const int nx = frame->naxes[0], ny = frame->naxes[1];
  for (int j = 0; j < ny; ++j) {
    const std::int16_t* row = pixels + static_cast<std::size_t>(j) * nx;
    for (int i = 0; i < nx; ++i) {
      if (row[i] == 0) continue;
      double x[4], y[4];
      if (!map_corners(rec, i, j, ox, oy, x, y)) continue;
      mask_distribute_quad_short(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], row[i], image,
                                 w, h);
    }
  }
  if (status->verbose) print_box(image, w, h);
}
