// The frame box: four edge walks through the two-plane transform.
#include "support/geometry/frame_box.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "support/common/pixel_convention.h"
#include "support/module/module_numbers.h"

namespace px = skyweave::pixel;

// Finds which block of a target pixel grid a rectangular frame covers, by carrying points along
// the frame's four edges through the two-plane transform. Compute_Int_Image_Size merges the walks
// into two running extents, then substitutes, clamps and rounds them into an offset and size as
// the FrameBoxRules direct. Compute_Int_Image then turns that FrameBox into pixel-edge
// coordinates, so it must run after a sizing call that returned 0; on any other result the box is
// left unwritten.
FrameBoxRules frame_box_rules_tesswarp() { return FrameBoxRules{}; }

FrameBoxRules frame_box_rules_tessshape() {
  FrameBoxRules r;
  r.unset_code = 0x13001B;
  r.no_overlap_code = 0x13001C;
  r.print_all_box = false;
  return r;
}

namespace {

// The empty bounds are inverted, so the first point taken replaces them; a bound still equal to
// its start value means no point was taken.
constexpr double kEmptyMin = 1e20;
constexpr double kEmptyMax = -1e20;

struct Extent {
  double xmin = kEmptyMin, xmax = kEmptyMax, ymin = kEmptyMin, ymax = kEmptyMax;
  void take_min(double x, double y) {
    xmin = std::min(xmin, x);
    ymin = std::min(ymin, y);
  }
  void take_max(double x, double y) {
    xmax = std::max(xmax, x);
    ymax = std::max(ymax, y);
  }
};

// The two boxes over all walks: `all` takes every point, `touch` the inside
// points and the neighbours at the crossings.
struct Walk {
  Extent all, touch;
  bool unset = false;
};

// One point of a walk; `prev` is the previous point's status (-1 at the
// walk's first point) and (px, py) its position.
void take_point(int s, double x, double y, int prev, double px, double py, Extent* touch) {
  // Stepping onto the grid, the minimum takes the outside neighbour and the maximum the inside
  // point: from (-0.4, 10) off to (0.6, 10.2) on, the minimum gets (-0.4, 10) and the maximum
  // (0.6, 10.2). Here px is the previous x and hides the namespace alias.
  if (s == kTwoPlaneOnImage) {
    if (prev == kTwoPlaneOffImage) {
      touch->take_min(px, py);
    } else if (prev == kTwoPlaneOnImage || prev == -1) {
      touch->take_min(x, y);
    }
    touch->take_max(x, y);
  } else if (s == kTwoPlaneOffImage && prev == kTwoPlaneOnImage) {
    touch->take_min(x, y);
    touch->take_max(x, y);
  }
}

// Walks n + 1 points from (x0, y0) in unit steps of (dx, dy).
void walk_edge(const TwoPlaneRecord* rec, double x0, double y0, double dx, double dy, int n,
               int verbose, Walk* w) {
  int prev = -1;
  double px = 0.0, py = 0.0;
  for (int k = 0; k <= n && !w->unset; ++k) {
    const double xin = x0 + k * dx, yin = y0 + k * dy;
    double x = 0.0, y = 0.0;
    const int s = plane1_to_plane2_transform(xin, yin, &x, &y, rec);
    if (verbose) {
      std::printf("xin %f yin %f transforms into xout %f yout %f stat %d\n", xin, yin, x, y, s);
    }
    // Must precede the extents, because x and y hold no transformed position in this case; the
    // flag also stops the remaining walks.
    if (s == kTwoPlaneNotSetUp) {
      w->unset = true;
      return;
    }
    w->all.take_min(x, y);
    w->all.take_max(x, y);
    take_point(s, x, y, prev, px, py, &w->touch);
    prev = s;
    px = x;
    py = y;
  }
  if (verbose) {
    std::printf("xmin max ymin max %f %f %f %f \n", w->touch.xmin, w->touch.xmax, w->touch.ymin,
                w->touch.ymax);
  }
}

void clamp_box(const FrameBoxRules& rules, int n1, int n2, Extent* b) {
  if (rules.clamp_all) {
    b->xmin = std::clamp(b->xmin, 0.0, static_cast<double>(n1));
    b->xmax = std::clamp(b->xmax, 0.0, static_cast<double>(n1));
    b->ymin = std::clamp(b->ymin, 0.0, static_cast<double>(n2));
    b->ymax = std::clamp(b->ymax, 0.0, static_cast<double>(n2));
  } else {
    // Each bound is limited on one side only, so a box beyond the grid comes out inverted: with n1
    // = 100, 103 to 105 becomes 103 to 100.
    b->xmin = std::max(b->xmin, 0.0);
    b->ymin = std::max(b->ymin, 0.0);
    b->xmax = std::min(b->xmax, static_cast<double>(n1));
    b->ymax = std::min(b->ymax, static_cast<double>(n2));
  }
}

// Columns before the GRF pixel that holds `low`, and the pixel that holds
// `high` (1-based), for a clamped box.
int low_index(double low) {
  // For low = 3.7 the floor of 3.2 gives 3, the columns before pixel 4, which spans 3.5 to 4.5. A
  // low of 0 would give -1, hence the bound at 0.
  return std::max(0, module_double_to_int(std::floor(px::fits_to_continuous(low))));
}
int high_index(double high) { return module_double_to_int(high + 0.5); }

}  // namespace

int Compute_Int_Image_Size(const TwoPlaneRecord* rec, int nx, int ny, const FrameBoxRules& rules,
                           int verbose, FrameBox* box) {
  Walk w;
  const double x0 = px::fits_edge(0), x1 = px::fits_edge(nx);
  const double y0 = px::fits_edge(0), y1 = px::fits_edge(ny);
  walk_edge(rec, x0, y0, 1.0, 0.0, nx, verbose, &w);
  if (!w.unset) walk_edge(rec, x0, y1, 1.0, 0.0, nx, verbose, &w);
  if (!w.unset) walk_edge(rec, x0, y0, 0.0, 1.0, ny, verbose, &w);
  if (!w.unset) walk_edge(rec, x1, y0, 0.0, 1.0, ny, verbose, &w);
  if (w.unset) return rules.unset_code;
  const int n1 = rec->nx[1], n2 = rec->ny[1];
  Extent b = w.touch;
  if (verbose && rules.print_all_box) {
    std::printf("debug %d %d \n", n1, n2);
    std::printf("xmin max ymin max %f %f %f %f \n", b.xmin, b.xmax, b.ymin, b.ymax);
    std::printf("img xmin max ymin max %f %f %f %f \n", w.all.xmin, w.all.xmax, w.all.ymin,
                w.all.ymax);
  }
  // A frame enclosing the grid may have no edge point on it, leaving `touch` empty, so this must
  // come before the no-overlap test.
  if (rules.surround_is_whole_grid && w.all.xmin < 0 && w.all.ymin < 0 && w.all.xmax >= n1 &&
      w.all.ymax >= n2) {
    b = Extent{0.0, static_cast<double>(n1), 0.0, static_cast<double>(n2)};
  }
  if (b.xmin == kEmptyMin && b.xmax == kEmptyMax) return rules.no_overlap_code;
  clamp_box(rules, n1, n2, &b);
  const int ix0 = low_index(b.xmin), ix1 = high_index(b.xmax);
  const int iy0 = low_index(b.ymin), iy1 = high_index(b.ymax);
  if (rules.empty_is_no_overlap && (ix1 <= ix0 || iy1 <= iy0)) return rules.no_overlap_code;
  box->offset_x = ix0;
  box->offset_y = iy0;
  // A 0-based start and a 1-based last pixel subtract without adding one: 3 and 7 give the four
  // columns 4 to 7.
  box->image_x = std::max(0, ix1 - ix0);
  box->image_y = std::max(0, iy1 - iy0);
  if (verbose) {
    std::printf("For image 1: \n Xoff Yoff = %f %f  ImgX ImgY = %d %d\n", box->offset_x,
                box->offset_y, box->image_x, box->image_y);
  }
  return 0;
}

void Compute_Int_Image(const FrameBox& box, double* x, double* y, int verbose) {
  // Writes image_x + 1 edges, so x needs one element more than the box has columns, and y likewise
  // for rows. Offset 3 and size 4 give 3.5 to 7.5.
  for (int i = 0; i <= box.image_x; ++i) {
    x[i] = px::continuous_to_fits(i + box.offset_x);
    if (verbose) std::printf("x[i] %d %f\n", i, x[i]);
  }
  for (int j = 0; j <= box.image_y; ++j) {
    y[j] = px::continuous_to_fits(j + box.offset_y);
    if (verbose) std::printf("y[j] %d %f\n", j, y[j]);
  }
}
