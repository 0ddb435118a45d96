// The walk over a stamp's grid samples that the resampling and the
// back-projection of outliers share, so both visit the same samples.
#pragma once

#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

// Pixel rows k from the grid's offset + 1 and, in each, the sub-steps s
// (from ey in the first row); within a grid row the pixel columns m and
// their sub-steps t alike (from ex in the first column). Sample (l, j)
// lies at (m + 0.5 + shift_x + t / resample_x, k + 0.5 + shift_y +
// s / resample_y). The far pixel ImageX - 2 (ImageY - 2) is taken at
// sub-step 0 only: a grid that ends exactly 1.5 pixels inside the stamp
// has its last column (row) there, and its farthest tap then has weight 0.
template <class Visit>
void ImageStack::WalkGrid(int n, int ex, int ey, Visit&& visit) const {
  const size_t i = static_cast<size_t>(n);
  const int last_m = ImageX[i] - 2, last_k = ImageY[i] - 2;
  int j = 0;
  for (int k = image_prf_offset_y[i] + 1; k <= last_k && j < prf_y[i]; ++k) {
    const int s_end = k == last_k ? 1 : resample_y;
    for (int s = k == image_prf_offset_y[i] + 1 ? ey : 0; s < s_end && j < prf_y[i]; ++s, ++j) {
      int l = 0;
      for (int m = image_prf_offset_x[i] + 1; m <= last_m && l < prf_x[i]; ++m) {
        const int t_end = m == last_m ? 1 : resample_x;
        for (int t = m == image_prf_offset_x[i] + 1 ? ex : 0; t < t_end && l < prf_x[i]; ++t, ++l) {
          visit(l, j, m, k, t, s);
        }
      }
    }
  }
}

}  // namespace respbuild
