/*
 * Builds a full noise map from a coarse set of box estimates, then divides a signal by it.
 * FillGrid writes one estimate at each box centre, BiLinearInterp reads those centres and fills
 * the rectangle they span, and EdgeExtrapolate spreads that rectangle's rim outward. They must run
 * in that order on one noise buffer with the same box and edge values, because each works out the
 * centres again through box_grid.
 */
#include "background/noisegauge/noisegauge_grid.h"

#include <algorithm>
#include <limits>
#include <new>
#include <vector>

#include "support/polygon/nanvalue.h"

namespace {

// The box grid of a plane.
struct BoxGrid {
  int columns;
  int rows;
  int x0;  // centre of box (0, 0)
  int y0;
};

// The divisions drop any remainder, so callers must pass exact multiples. With nx = 100, edge = 2
// and b = 32 there are 96 / 32 = 3 columns, centred at x = 17, 49 and 81.
BoxGrid box_grid(int nx, int ny, int b, int c, int edge) {
  return {(nx - 2 * edge) / b, (ny - 2 * edge) / c, edge + noisegauge_box_centre(b),
          edge + noisegauge_box_centre(c)};
}

// Copies box (i, j) column by column into sample.
void gather_box(const double* plane, int nx, int b, int c, int x_start, int y_start,
                double* sample) {
  for (int dx = 0; dx < b; ++dx) {
    for (int dy = 0; dy < c; ++dy) {
      *sample++ = plane[static_cast<long>(y_start + dy) * nx + x_start + dx];
    }
  }
}

// One interpolation cell: from centre (x0, y0) to (x0 + dx, y0 + dy); a
// side of zero length (a single box column or row) is not interpolated.
void fill_cell(double* noise, int nx, int x0, int y0, int dx, int dy, int b, int c) {
  const long origin = static_cast<long>(y0) * nx + x0;
  const double p00 = noise[origin];
  const double p10 = noise[origin + dx];
  const double p01 = noise[origin + static_cast<long>(dy) * nx];
  const double p11 = noise[origin + static_cast<long>(dy) * nx + dx];
  for (int y = y0; y <= y0 + dy; ++y) {
    // m is the weight of the row at y0 and falls from 1 to 0 across the cell; with c = 4 the next
    // row gets 3 / 4. h does the same for columns.
    const double m = dy > 0 ? static_cast<double>(y0 + dy - y) / c : 1.0;
    for (int x = x0; x <= x0 + dx; ++x) {
      if (x == x0 && y == y0) continue;
      const double h = dx > 0 ? static_cast<double>(x0 + dx - x) / b : 1.0;
      noise[static_cast<long>(y) * nx + x] =
          h * m * p00 + (1 - h) * m * p10 + h * (1 - m) * p01 + (1 - h) * (1 - m) * p11;
    }
  }
}

}  // namespace

int FillGrid(const double* plane, int nx, int ny, double* noise, int b, int c, int* bad_counts,
             NoisegaugeEstimator estimator, int edge, float trim) {
  const int n = b * c;
  std::vector<double> sample;
  try {
    sample.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    return kFillGridNoMemory;
  }
  const BoxGrid grid = box_grid(nx, ny, b, c, edge);
  bool failed = false;
  for (int i = 0; i < grid.columns; ++i) {
    for (int j = 0; j < grid.rows; ++j) {
      gather_box(plane, nx, b, c, edge + i * b, edge + j * c, sample.data());
      const int kept = trim > 0.0f && trim < 1.0f ? TrimData(sample.data(), n, trim) : n;
      int bad = 0;
      const double estimate = estimator(sample.data(), kept, &bad);
      noise[static_cast<long>(grid.y0 + j * c) * nx + grid.x0 + i * b] = estimate;
      if (iznand(estimate)) return kFillGridUndefinedBox;
      bad_counts[j * grid.columns + i] = bad;
      if (bad >= kept - 1) return kFillGridUndefinedBox;
      // Unlike the returns above, this only marks the result, so the remaining boxes are still
      // estimated. With n = 9, 5 bad pixels set it and 4 do not.
      if (2 * bad > n) failed = true;
    }
  }
  return failed ? kFillGridTooManyBad : kFillGridDone;
}

void BiLinearInterp(double* noise, int nx, int ny, int b, int c, int edge) {
  const BoxGrid grid = box_grid(nx, ny, b, c, edge);
  const int cells_x = std::max(grid.columns - 1, 1);
  const int cells_y = std::max(grid.rows - 1, 1);
  const int dx = grid.columns > 1 ? b : 0;
  const int dy = grid.rows > 1 ? c : 0;
  // A single box has nothing to blend; EdgeExtrapolate then copies its centre to the whole plane.
  if (dx == 0 && dy == 0) return;
  for (int i = 0; i < cells_x; ++i) {
    for (int j = 0; j < cells_y; ++j) {
      fill_cell(noise, nx, grid.x0 + i * b, grid.y0 + j * c, dx, dy, b, c);
    }
  }
}

void EdgeExtrapolate(double* noise, int nx, int ny, int b, int c, int edge) {
  const BoxGrid grid = box_grid(nx, ny, b, c, edge);
  const int x_last = grid.x0 + (grid.columns - 1) * b;
  const int y_last = grid.y0 + (grid.rows - 1) * c;
  for (int y = 0; y < ny; ++y) {
    // Sources lie inside the rectangle of centres, which this loop does not write, so scan order
    // does not matter. At least one box is needed, or the bounds given to clamp would be reversed.
    const int ys = std::clamp(y, grid.y0, y_last);
    const bool row_inside = ys == y;
    for (int x = 0; x < nx; ++x) {
      const int xs = std::clamp(x, grid.x0, x_last);
      if (row_inside && xs == x) continue;
      noise[static_cast<long>(y) * nx + x] = noise[static_cast<long>(ys) * nx + xs];
    }
  }
}

void ComputeSNR(double* values, const double* noise, long count) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (long i = 0; i < count; ++i) {
    values[i] = noise[i] != 0.0 ? values[i] / noise[i] : kNaN;
  }
}
