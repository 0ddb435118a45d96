// The clean-up of a coverage map: one pass, the interior without edge
// branches, the edges and thin maps with the block cut to the map.
#include <algorithm>

#include "frametools/depthclip/depthclip.h"

namespace depthclip {

namespace {

struct Thresholds {
  double single;
  double block;
};

float kept(float v, long double sum, int n, const Thresholds& t) {
  const double total = static_cast<double>(sum);
  return v >= t.single && total >= t.block * n ? v : 0.0f;
}

// A pixel whose block may reach past the map: the pixels that exist.
float clip_edge(const float* in, int nx, int ny, int x, int y, const Thresholds& t) {
  long double sum = 0.0L;
  int n = 0;
  for (int j = std::max(y - 1, 0); j <= std::min(y + 1, ny - 1); ++j) {
    for (int i = std::max(x - 1, 0); i <= std::min(x + 1, nx - 1); ++i) {
      sum += in[static_cast<size_t>(j) * nx + i];
      ++n;
    }
  }
  return kept(in[static_cast<size_t>(y) * nx + x], sum, n, t);
}

// Columns 1 .. nx-2 of an interior row: nine pixels each.
void clip_interior(const float* below, const float* row, const float* above, int nx,
                   const Thresholds& t, float* out) {
  for (int x = 1; x < nx - 1; ++x) {
    long double sum = below[x - 1];
    sum += below[x];
    sum += below[x + 1];
    sum += row[x - 1];
    sum += row[x];
    sum += row[x + 1];
    sum += above[x - 1];
    sum += above[x];
    sum += above[x + 1];
    out[x] = kept(row[x], sum, 9, t);
  }
}

}  // namespace

void clip_coverage(const float* in, int nx, int ny, double single, double block, float* out) {
  const Thresholds t{single, block};
  for (int y = 0; y < ny; ++y) {
    const size_t row = static_cast<size_t>(y) * nx;
    if (y == 0 || y == ny - 1 || nx < 3) {
      for (int x = 0; x < nx; ++x) out[row + x] = clip_edge(in, nx, ny, x, y, t);
      continue;
    }
    out[row] = clip_edge(in, nx, ny, 0, y, t);
    clip_interior(in + row - nx, in + row, in + row + nx, nx, t, out + row);
    out[row + nx - 1] = clip_edge(in, nx, ny, nx - 1, y, t);
  }
}

}  // namespace depthclip
