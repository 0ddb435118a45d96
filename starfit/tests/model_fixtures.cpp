/*
 * Builds a PRF table from samples in memory, filling by hand what the PRF code otherwise needs,
 * and puts sources into frame slots without any geometry. The table's one PRF is assigned to the
 * whole detector.
 */
#include "starfit/tests/model_fixtures.h"

#include <cmath>
#include <utility>

#include "starfit/descriptors.h"
#include "starfit/point_source.h"

namespace starfit_test {

MemoryPrf::MemoryPrf(int sx, int sy, int rx, int ry, std::vector<double> samples,
                     std::vector<double> variance)
    : PRF_ARRAY(starfit::PRFResampleXLabel, starfit::PRFResampleYLabel,
                starfit::NormalizationRadiusLabel, pixcore::kRequired) {
  resample_x_cell.value = rx;
  resample_y_cell.value = ry;
  // Marks both factors as given, since no parameter file supplies them here.
  resample_x_cell.have_value = resample_y_cell.have_value = 1;
  rx_ = rx;
  ry_ = ry;
  rx_inverse_ = 1.0 / rx;
  ry_inverse_ = 1.0 / ry;
  CreateArray(1);
  setPRFSize(sx, sy);
  arrays[0] = std::move(samples);
  if (!variance.empty()) {
    CreateSigmaArray(1);
    sigma_arrays[0] = std::move(variance);
  }
  AddBox(0, 8192, 8192, 0, 0);
  setImageSize(8192, 8192);
}

std::vector<double> smooth_prf(int sx, int sy) {
  std::vector<double> p(static_cast<size_t>(sx) * sy);
  for (int y = 0; y < sy; ++y) {
    for (int x = 0; x < sx; ++x) {
      const double u = (x - sx / 2.0) / sx, v = (y - sy / 2.0) / sy;
      p[static_cast<size_t>(y) * sx + x] =
          std::exp(-(u * u * 9 + u * v * 4 + v * v * 6)) + 0.05 * u + 0.02 * v + 0.1;
    }
  }
  return p;
}

void place(starfit::PointSource& s, int i, double x, double y) {
  // The border is worked out from FitX, FitY and the shared PRF_Array, so set all three before
  // calling place.
  s.LocalPS[i] = starfit::TwoDPoint(x, y);
  s.Array_border->Initialize(i, x, y, s.FitX, s.FitY, *starfit::PointSource::PRF_Array);
}

}  // namespace starfit_test
