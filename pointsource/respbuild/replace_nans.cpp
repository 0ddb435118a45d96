// The NaN repair: each NaN pixel takes the upper middle value of the
// nearest rings of input pixels around it that together hold enough
// values.
#include <cstring>
#include <vector>

#include "pixcore/chains.h"
#include "pixcore/status.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/stack_memory.h"
#include "support/polygon/nanvalue.h"

namespace respbuild {

namespace {

// An int parameter of the repair, read anew at every call (namelist, then
// command line) and echoed at the first.
int repair_parameter(pixcore::object& owner, char const** descriptor, int fallback) {
  pixcore::ListElement<int> cell(descriptor);
  cell.Parse(&owner);
  if (!cell.have_value) cell.set_value(fallback);
  if (ImageStack::registered == 0) pixcore::object::Stat.list.Add(&cell, pixcore::kTypeInt);
  return cell.value;
}

// Whether (x, y) lies in the centre box of a w x h image.
bool in_centre_box(int x, int y, int w, int h) {
  const int bx = ImageStack::Default_BoxX, by = ImageStack::Default_BoxY;
  return y >= (h - by) / 2 + 1 && y <= (h + by) / 2 && x >= (w - bx) / 2 + 1 && x <= (w + bx) / 2;
}

// Adds the input pixel (x, y) to the chain when it may serve: row 0 and
// column 0 never do, nor NaN pixels.
void take(const float* pixels, int w, int h, int x, int y, pixcore::pixel_chain& chain) {
  if (x <= 0 || x >= w || y <= 0 || y >= h) return;
  const int i = y * w + x;
  if (!iznand(pixels[i])) chain.AddPixel(pixels[i], i);
}

// Gathers the rings m = 1, 2, ... (m < w/3) around (x, y): left column,
// right column, top row, bottom row, so the corners come twice; stops
// after the first ring that brings the chain to its minimum.
void gather_rings(const float* pixels, int w, int h, int x, int y, pixcore::pixel_chain& chain) {
  for (int m = 1; m < w / 3; ++m) {
    for (int r = y - m; r <= y + m; ++r) take(pixels, w, h, x - m, r, chain);
    for (int r = y - m; r <= y + m; ++r) take(pixels, w, h, x + m, r, chain);
    for (int c = x - m; c <= x + m; ++c) take(pixels, w, h, c, y - m, chain);
    for (int c = x - m; c <= x + m; ++c) take(pixels, w, h, c, y + m, chain);
    if (chain.GotEnough()) return;
  }
}

}  // namespace

int ImageStack::ReplaceNaNs(float* pixels, int w, int h, int mode) {
  pixcore::object owner;
  const int minimum = repair_parameter(owner, kMinReplacementPixels, 8);
  const int reject = repair_parameter(owner, kRejectNaNs, 0);
  registered = 1;
  const int limit = reject * mode;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  std::vector<float> fixed;
  allocate_or_fail(&owner, fixed, n, 0.0f, "FixedImage");
  if (n > 0) std::memcpy(fixed.data(), pixels, n * sizeof(float));
  pixcore::pixel_chain chain(minimum);
  int nans = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int i = y * w + x;
      if (!iznand(pixels[i])) continue;
      if (limit != 0 && ++nans == limit) return 4;
      if (in_centre_box(x, y, w, h)) return 8;
      // Values come from the input pixels only, so a repaired pixel never
      // serves another repair.
      gather_rings(pixels, w, h, x, y, chain);
      if (chain.Replace(&fixed[static_cast<size_t>(i)]) != 0) return -(i + 16);
      chain.Reset();
    }
  }
  if (n > 0) std::memcpy(pixels, fixed.data(), n * sizeof(float));
  return 0;
}

}  // namespace respbuild
