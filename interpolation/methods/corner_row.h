// One row of pixel corners mapped onto the other plane of a two-plane
// record, each corner transformed once and shared by the two pixels (and
// the two rows) it bounds. The area-overlap kernel maps output-pixel corners
// into the input frame with it; a module re-integrating pixels maps its own
// corner lines the same way.
#pragma once

#include <cstddef>
#include <vector>

#include "support/common/pixel_convention.h"
#include "support/twoplane/twoplane.h"

// A transform of one position between the record's planes (FITS px).
using TwoPlaneTransform = int (*)(double x, double y, double* xo, double* yo,
                                  const TwoPlaneRecord* rec);

// The corners of one row, in overlap-library (continuous) coordinates,
// multiplied by the scale they were mapped with.
struct CornerRow {
  std::vector<double> x, y;
  std::vector<char> ok;     // 1: transform result on or off the image
  std::vector<int> result;  // scratch of map_corner_row_to_plane1

  CornerRow() = default;
  explicit CornerRow(int n) : x(n), y(n), ok(n), result(n) {}
};

inline bool corner_mapped(int result) {
  return result == kTwoPlaneOnImage || result == kTwoPlaneOffImage;
}

// map_corner_row: maps the n corners (x_of(i), y) through `to` into *row
// (sized n already), each made continuous and multiplied by scale.
template <typename XOf>
void map_corner_row(const TwoPlaneRecord* rec, TwoPlaneTransform to, int n, XOf x_of, double y,
                    double scale, CornerRow* row) {
  namespace px = skyweave::pixel;
  for (int i = 0; i < n; ++i) {
    double u = 0.0, v = 0.0;
    row->ok[i] = corner_mapped(to(x_of(i), y, &u, &v, rec)) ? 1 : 0;
    row->x[i] = px::fits_to_continuous(u) * scale;
    row->y[i] = px::fits_to_continuous(v) * scale;
  }
}

// map_corner_row_to_plane1: map_corner_row with plane2_to_plane1_transform
// over the corners (x[i], y), the whole row at once (plane2_to_plane1_row,
// which evaluates plane 1's distortion along the row where it can).
inline void map_corner_row_to_plane1(const TwoPlaneRecord* rec, int n, const double* x, double y,
                                     double scale, CornerRow* row) {
  namespace px = skyweave::pixel;
  plane2_to_plane1_row(x, n, y, row->x.data(), row->y.data(), row->result.data(), rec);
  for (int i = 0; i < n; ++i) {
    row->ok[i] = corner_mapped(row->result[i]) ? 1 : 0;
    row->x[i] = px::fits_to_continuous(row->x[i]) * scale;
    row->y[i] = px::fits_to_continuous(row->y[i]) * scale;
  }
}
