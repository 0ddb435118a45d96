// One point marked in a mask: a circle (a pixel is marked when the point of
// its square nearest to the point lies within the radius) or a box.
#include <algorithm>
#include <cmath>

#include "pixcore/pixel_buffer.h"
#include "pointsource/starblank/starblank.h"

namespace starblank {

namespace {

// Points this far out (or not finite) are passed over: their position would
// not convert to an int.
constexpr double kFar = 1e9;

// Distance from the point's fraction f to the nearest edge of the pixel
// that lies d pixels away, in single precision.
float edge_distance(int d, float f) {
  if (d < 0) return static_cast<float>(d) + 1.0f - f;
  if (d == 0) return 0.0f;
  return static_cast<float>(d) - f;
}

// The offsets -h .. h about i that fall on 0 .. n - 1, so that the loops
// never walk pixels off the mask (a huge radius costs nothing).
struct Span {
  int lo, hi;
};
Span on_mask(int i, int h, int n) {
  return {static_cast<int>(std::max<long long>(-h, -static_cast<long long>(i))),
          static_cast<int>(std::min<long long>(h, static_cast<long long>(n) - 1 - i))};
}

// Whether the span i - h .. i + h meets 0 .. n - 1.
bool touches(int i, int h, int n) {
  return static_cast<long long>(i) + h >= 0 && static_cast<long long>(i) - h < n;
}

void mark(pixcore::Image& mask, int x, int y, short value) {
  short& pixel = mask.sdata[static_cast<size_t>(y) * mask.nx + x];
  pixel = static_cast<short>(pixel | value);
}

void mask_circle(pixcore::Image& mask, short value, int ix, int iy, float fx, float fy, int r,
                 int* counter) {
  if (!touches(iy, r, mask.ny) || !touches(ix, r, mask.nx)) return;
  ++*counter;
  const float r2 = static_cast<float>(r) * static_cast<float>(r);
  const Span sy = on_mask(iy, r, mask.ny), sx = on_mask(ix, r, mask.nx);
  for (int dy = sy.lo; dy <= sy.hi; ++dy) {
    const float ey = edge_distance(dy, fy);
    for (int dx = sx.lo; dx <= sx.hi; ++dx) {
      const float ex = edge_distance(dx, fx);
      if (ex * ex + ey * ey <= r2) mark(mask, ix + dx, iy + dy, value);
    }
  }
}

// An even size covers one pixel more than asked: half sizes by integer
// division on both sides.
void mask_box(pixcore::Image& mask, short value, int ix, int iy, int w, int h, int* counter) {
  const int hw = w / 2, hh = h / 2;
  if (!touches(iy, hh, mask.ny) || !touches(ix, hw, mask.nx)) return;
  ++*counter;
  const Span sy = on_mask(iy, hh, mask.ny), sx = on_mask(ix, hw, mask.nx);
  for (int dy = sy.lo; dy <= sy.hi; ++dy) {
    for (int dx = sx.lo; dx <= sx.hi; ++dx) mark(mask, ix + dx, iy + dy, value);
  }
}

}  // namespace

void MaskPoint(pixcore::Image& mask, const Process& process, double x, double y, int* counter) {
  if (!(std::fabs(x) < kFar && std::fabs(y) < kFar)) return;
  const int ix = static_cast<int>(x);  // toward zero
  const int iy = static_cast<int>(y);
  const float fx = static_cast<float>(x - ix);
  const float fy = static_cast<float>(y - iy);
  if (process.radius.have_value) {
    mask_circle(mask, process.MaskValue(), ix, iy, fx, fy, process.radius.value, counter);
  } else {
    mask_box(mask, process.MaskValue(), ix, iy, process.box_x.value, process.box_y.value, counter);
  }
}

}  // namespace starblank
