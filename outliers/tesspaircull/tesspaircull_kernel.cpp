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

// One image over one row of a tile: its covered tile columns and its count
// of negated pixels. Held whole: its element under tile column col0. Held
// sparse: the row's kept elements in those columns and the shift from an
// image column to its tile column.
struct RowImage {
  int col0, col1;
  int* negated;
  float* start;  // null when sparse
  float* kept;
  const int* kept_cols;
  std::size_t kept_count;
  int shift;
};

// The counts of one tile row, per tile column: images with data (v) and
// with a detection (p); the columns whose detections are negated, as a
// list in ascending order and as flags (cleared again after the row).
struct RowCounts {
  std::vector<int> data, detections;
  std::vector<int> thin;
  std::vector<unsigned char> thin_flag;

  explicit RowCounts(std::size_t width) : data(width), detections(width), thin_flag(width) {}
};

// A whole image's segment streamed once, so the loop runs over contiguous
// memory (and vectorises) instead of hopping between the images at every
// pixel.
void count_whole(const RowImage& a, int* v, int* p) {
  const float* w = a.start;
  int* av = v + a.col0;
  int* ap = p + a.col0;
  const int n = a.col1 - a.col0 + 1;
  for (int i = 0; i < n; ++i) {
    av[i] += !std::isnan(w[i]);
    ap[i] += w[i] > 0;
  }
}

// A sparse image has data everywhere but at its kept NaN elements.
void count_sparse(const RowImage& a, int* v, int* p) {
  int* av = v + a.col0;
  const int n = a.col1 - a.col0 + 1;
  for (int i = 0; i < n; ++i) ++av[i];
  for (std::size_t k = 0; k < a.kept_count; ++k) {
    const int x = a.kept_cols[k] + a.shift;
    if (std::isnan(a.kept[k])) {
      --v[x];
    } else if (a.kept[k] > 0) {
      ++p[x];
    }
  }
}

void count_row(const std::vector<RowImage>& row, int x0, int x1, RowCounts* c) {
  int* v = c->data.data();
  int* p = c->detections.data();
  std::fill(v + x0, v + x1 + 1, 0);
  std::fill(p + x0, p + x1 + 1, 0);
  for (const RowImage& a : row) {
    if (a.start != nullptr) {
      count_whole(a, v, p);
    } else {
      count_sparse(a, v, p);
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
    c->thin_flag[static_cast<std::size_t>(x)] = 1;
  }
}

void negate(float* value) {
  std::uint32_t bits;
  std::memcpy(&bits, value, sizeof bits);
  bits ^= 0x80000000u;
  std::memcpy(value, &bits, sizeof bits);
}

// A whole image is visited at the thinned columns only (detections are
// sparse), so its row is read once, by the count, and written only where
// negated.
int negate_whole(const RowImage& a, const RowCounts& c) {
  int negated = 0;
  auto x = std::lower_bound(c.thin.begin(), c.thin.end(), a.col0);
  for (; x != c.thin.end() && *x <= a.col1; ++x) {
    float* value = a.start + (*x - a.col0);
    if (*value > 0) {
      negate(value);
      ++negated;
    }
  }
  return negated;
}

int negate_sparse(const RowImage& a, const RowCounts& c) {
  int negated = 0;
  for (std::size_t k = 0; k < a.kept_count; ++k) {
    if (a.kept[k] > 0 && c.thin_flag[static_cast<std::size_t>(a.kept_cols[k] + a.shift)]) {
      negate(&a.kept[k]);
      ++negated;
    }
  }
  return negated;
}

void negate_row(const std::vector<RowImage>& row, RowCounts* c) {
  if (c->thin.empty()) return;
  for (const RowImage& a : row) {
    *a.negated += a.start != nullptr ? negate_whole(a, *c) : negate_sparse(a, *c);
  }
  for (int x : c->thin) c->thin_flag[static_cast<std::size_t>(x)] = 0;
}

// The row image of held image h over tile row y. Its range was checked to
// lie inside the image.
RowImage row_image(const TileImageOverlap& r, TesspaircullHeld* h, int y, long first) {
  RowImage a{r.tile_col0, r.tile_col1, &h->negated, nullptr, nullptr, nullptr, 0, 0};
  if (!h->sparse) {
    a.start = h->values.data() + first;
    return a;
  }
  const std::size_t iy = static_cast<std::size_t>(y - r.tile_row0 + r.image_row0);
  const int c0 = r.image_col0, c1 = r.image_col0 + (r.tile_col1 - r.tile_col0);
  const int* cols = h->cols.data();
  const int* begin = std::lower_bound(cols + h->row_begin[iy], cols + h->row_begin[iy + 1], c0);
  const int* end = std::upper_bound(begin, cols + h->row_begin[iy + 1], c1);
  a.kept = h->values.data() + (begin - cols);
  a.kept_cols = begin;
  a.kept_count = static_cast<std::size_t>(end - begin);
  a.shift = r.tile_col0 - r.image_col0;
  return a;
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
      row.push_back(row_image(r, h, y, first));
      x0 = std::min(x0, r.tile_col0);
      x1 = std::max(x1, r.tile_col1);
    }
    if (row.empty()) continue;
    count_row(row, x0, x1, &counts);
    mark_thin(p, x0, x1, &counts);
    negate_row(row, &counts);
  }
  return true;
}
