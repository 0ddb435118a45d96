// tesspaircull's thinning of one tile over the held images. Each tile row
// is counted image by image (the images with data and with a detection at
// every column), then the detections too few images share are negated.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "outliers/tesspaircull/tesspaircull.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTpFnCompute, message);
  return false;
}

// One image over one row of a tile: its element under tile column col0,
// its count of negated pixels and its covered tile columns.
struct RowImage {
  float* start;
  int* negated;
  int col0, col1;
};

// The counts of one tile row, per tile column: images with data (v) and
// with a detection (p); and the columns, ascending, whose detections are
// negated.
struct RowCounts {
  std::vector<int> data, detections;
  std::vector<int> thin;

  explicit RowCounts(std::size_t width) : data(width), detections(width) {}
};

// The row is counted image by image, each image's segment streamed once,
// so the loop runs over contiguous memory (and vectorises) instead of
// hopping between the images at every pixel.
void count_row(const std::vector<RowImage>& row, int x0, int x1, RowCounts* c) {
  int* v = c->data.data();
  int* p = c->detections.data();
  std::fill(v + x0, v + x1 + 1, 0);
  std::fill(p + x0, p + x1 + 1, 0);
  for (const RowImage& a : row) {
    const float* w = a.start;
    int* av = v + a.col0;
    int* ap = p + a.col0;
    const int n = a.col1 - a.col0 + 1;
    for (int i = 0; i < n; ++i) {
      av[i] += !std::isnan(w[i]);
      ap[i] += w[i] > 0;
    }
  }
}

// Where too few images share a detection: at least one detection, at most
// MAX_OUTL_IMAGE of them (when on) and a fraction of the images with data
// of at most MAX_OUTL_FRAC (when on).
void mark_thin(const TesspaircullParams* p, int x0, int x1, RowCounts* c) {
  const bool use_image = p->max_outl_image > 0, use_frac = !std::isnan(p->max_outl_frac);
  c->thin.clear();
  for (int x = x0; x <= x1; ++x) {
    const int n = c->detections[static_cast<std::size_t>(x)];
    if (n == 0 || (use_image && n > p->max_outl_image)) continue;
    const int v = c->data[static_cast<std::size_t>(x)];
    if (use_frac && static_cast<double>(n) / v > p->max_outl_frac) continue;
    c->thin.push_back(x);
  }
}

void negate(float* value) {
  std::uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(value, &bits, sizeof bits);
}

// Only the thinned columns are visited (detections are sparse), so the
// images' rows are read once, by the count, and written only where negated.
void negate_row(const std::vector<RowImage>& row, const RowCounts& c) {
  if (c.thin.empty()) return;
  for (const RowImage& a : row) {
    auto x = std::lower_bound(c.thin.begin(), c.thin.end(), a.col0);
    int negated = 0;
    for (; x != c.thin.end() && *x <= a.col1; ++x) {
      float* value = a.start + (*x - a.col0);
      if (*value > 0) {
        negate(value);
        ++negated;
      }
    }
    *a.negated += negated;
  }
}

}  // namespace

bool tesspaircull_thin_tile(const TesspaircullParams* p, const std::vector<GeomFrame>& images,
                            const std::vector<TesspaircullOverlap>& overlaps,
                            std::vector<TesspaircullHeld*>& held, ModuleStatus* s) {
  int y0 = 1000000, y1 = -1000000, width = 0;
  for (const TesspaircullOverlap& o : overlaps) {
    y0 = std::min(y0, o.range.tile_row0);
    y1 = std::max(y1, o.range.tile_row1);
    width = std::max(width, o.range.tile_col1 + 1);
  }
  std::vector<RowImage> row;
  row.reserve(overlaps.size());
  RowCounts counts(static_cast<std::size_t>(width));
  for (int y = y0; y <= y1; ++y) {
    row.clear();
    int x0 = width, x1 = -1;
    for (const TesspaircullOverlap& o : overlaps) {
      const TileImageOverlap& r = o.range;
      if (y < r.tile_row0 || y > r.tile_row1) continue;
      const GeomFrame& g = images[static_cast<std::size_t>(o.image)];
      TesspaircullHeld* h = held[static_cast<std::size_t>(o.image)];
      const long row_base =
          static_cast<long>(y - r.tile_row0 + r.image_row0) * g.nx + r.image_col0 - r.tile_col0;
      const long first = row_base + r.tile_col0, last = row_base + r.tile_col1;
      if (first < 0 || last >= static_cast<long>(g.nx) * g.ny || r.tile_col0 < 0) {
        std::printf("Array out of bound for image %d\n", o.image);
        return fail(s, kTpMsgOutOfBounds);
      }
      row.push_back({h->values.data() + first, &h->negated, r.tile_col0, r.tile_col1});
      x0 = std::min(x0, r.tile_col0);
      x1 = std::max(x1, r.tile_col1);
    }
    if (row.empty()) continue;
    count_row(row, x0, x1, &counts);
    mark_thin(p, x0, x1, &counts);
    negate_row(row, counts);
  }
  return true;
}
