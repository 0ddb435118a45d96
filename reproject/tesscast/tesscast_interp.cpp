// do_interp: marks onto the frame box without resampling.
//
// Each input pixel's four corners are carried through the two-plane
// transform; its quadrilateral, in the box's 0-based continuous pixel
// coordinates, sets every box pixel it overlaps to the pixel's value.
// Zeros go first so that any mark, earlier or later in the frame, wins
// over a zero. The corners of a row are shared with the next row, so each
// corner of the (nx + 1) x (ny + 1) lattice is transformed once and serves
// both passes.
//
// The box starts as NaN, so a box pixel that no usable pixel overlaps stays
// NaN and no coverage count is needed: NaN is "not covered". The zero pass
// then only looks at box pixels still NaN (a pixel a zero already set
// cannot change), which spares most of its overlap computations.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <exception>
#include <new>
#include <vector>

#include "reproject/tesscast/tesscast.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"
#include "support/polygon/overlap.h"

namespace px = skyweave::pixel;

namespace {

// The transformed lattice of pixel corners: corner (i, j) is the FITS
// position (i + 0.5, j + 0.5) of the frame, in box coordinates; usable when
// its transform status was 0 or 1.
struct CornerLattice {
  int nx = 0, ny = 0;
  std::vector<double> x, y;
  std::vector<char> usable;
  std::size_t at(int i, int j) const {
    return static_cast<std::size_t>(j) * (static_cast<std::size_t>(nx) + 1) +
           static_cast<std::size_t>(i);
  }
};

void map_corners(const TwoPlaneRecord* rec, double ox, double oy, CornerLattice* c) {
  for (int j = 0; j <= c->ny; ++j) {
    for (int i = 0; i <= c->nx; ++i) {
      double x = 0.0, y = 0.0;
      const int s = plane1_to_plane2_transform(px::fits_edge(i), px::fits_edge(j), &x, &y, rec);
      const std::size_t k = c->at(i, j);
      c->usable[k] = s == kTwoPlaneOnImage || s == kTwoPlaneOffImage;
      c->x[k] = px::fits_to_continuous(x - ox);
      c->y[k] = px::fits_to_continuous(y - oy);
    }
  }
}

struct Target {
  double* image;
  int w, h;
};

void print_pixel(int i, int j, const CornerLattice& c, const std::size_t k[4]) {
  std::printf("xl %f xr %f yt %f yb %f\n", px::fits_edge(i), px::fits_edge(i + 1),
              px::fits_edge(j + 1), px::fits_edge(j));
  std::printf("rx1 %f rx2 %f rx3 %f rx4 %f\n", c.x[k[0]], c.x[k[1]], c.x[k[2]], c.x[k[3]]);
  std::printf("ry1 %f ry2 %f ry3 %f ry4 %f pstat %d\n", c.y[k[0]], c.y[k[1]], c.y[k[2]],
              c.y[k[3]], 0);
}

// One pass over the first plane: zeros (marks false) or non-zeros.
int place_pass(bool marks, const double* pixels, const CornerLattice& c, const Target& t,
               int verbose) {
  int taken = 0;
  for (int j = 0; j < c.ny; ++j) {
    for (int i = 0; i < c.nx; ++i) {
      const double v = pixels[static_cast<std::size_t>(j) * c.nx + i];
      if (iznand(v) || (v != 0.0) != marks) continue;
      ++taken;
      // Corners in the order (i, j), (i + 1, j), (i + 1, j + 1), (i, j + 1).
      const std::size_t k[4] = {c.at(i, j), c.at(i + 1, j), c.at(i + 1, j + 1), c.at(i, j + 1)};
      if (!(c.usable[k[0]] && c.usable[k[1]] && c.usable[k[2]] && c.usable[k[3]])) continue;
      if (!marks) {
        unweighted_distribute_quad_unset(c.x[k[0]], c.y[k[0]], c.x[k[1]], c.y[k[1]], c.x[k[2]],
                                         c.y[k[2]], c.x[k[3]], c.y[k[3]], 0.0, t.image, t.w,
                                         t.h);
        continue;
      }
      if (verbose) print_pixel(i, j, c, k);
      unweighted_distribute_quad(c.x[k[0]], c.y[k[0]], c.x[k[1]], c.y[k[1]], c.x[k[2]],
                                 c.y[k[2]], c.x[k[3]], c.y[k[3]], v, t.image, t.w, t.h);
    }
  }
  return taken;
}

void print_covered(const Target& t) {
  const std::size_t n = static_cast<std::size_t>(t.w) * t.h;
  int uncovered = 0, real = 0;
  for (std::size_t k = 0; k < n; ++k) uncovered += iznand(t.image[k]) ? 1 : 0;
  std::printf("Zero Covg  %d \n", uncovered);
  for (std::size_t k = 0; k < n; ++k) {
    if (iznand(t.image[k])) continue;
    std::printf("img i %d %f\n", static_cast<int>(k), t.image[k]);
    ++real;
  }
  std::printf("real k %d \n", real);
}

}  // namespace

void do_interp(const TwinGrid* grid, ModuleStatus* status, const TwinFrame* frame,
               const TwoPlaneRecord* rec, const double* pixels, double* image) {
  const int ox = static_cast<int>(grid->offset_x), oy = static_cast<int>(grid->offset_y);
  const int w = grid->image_x, h = grid->image_y;
  CornerLattice c;
  c.nx = frame->naxes[0];
  c.ny = frame->naxes[1];
  try {
    const std::size_t corners =
        (static_cast<std::size_t>(c.nx) + 1) * (static_cast<std::size_t>(c.ny) + 1);
    c.x.resize(corners);
    c.y.resize(corners);
    c.usable.resize(corners);
  } catch (const std::exception&) {  // bad_alloc, or length_error of a lattice beyond size_t
    std::printf("Error in allocating memory for Coverage Map \n");
    status->code = module_code(kTcFnCompute, kTcMsgMalloc);
    return;
  }
  const int verbose = status->verbose;
  if (verbose) {
    std::printf("nx ny %d %d imx imy %d %d npixs %d\n", c.nx, c.ny, w, h, w * h);
  }
  map_corners(rec, ox, oy, &c);
  std::fill(image, image + static_cast<std::size_t>(w) * h,
            std::numeric_limits<double>::quiet_NaN());
  const Target t{image, w, h};
  const int zeros = place_pass(false, pixels, c, t, verbose);
  if (verbose) std::printf("zero cnt k %d \n", zeros);
  const int marks = place_pass(true, pixels, c, t, verbose);
  if (verbose) std::printf("input image:non  zero count  %d \n", marks);
  if (verbose) print_covered(t);
}
