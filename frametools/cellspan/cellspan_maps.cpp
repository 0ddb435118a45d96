// The two maps: the sky area of every pixel, and its ratio to the area of
// the undistorted pixel.
#include <cstddef>
#include <cstdio>
#include <vector>

#include "frametools/cellspan/cellspan.h"
#include "interpolation/methods/relative_pix_area.h"
#include "pixcore/fits_output_image.h"

namespace cellspan {

int ComputeCellspan(pixcore::FitsOutputImage& area, const DistCoeff& coeff, const double* cd) {
  const int nx = area.getX(), ny = area.getY();
  const size_t n = static_cast<size_t>(area.getNumPixels());
  std::vector<double> deg2(n);
  pix_sky_area_map(nx, ny, &coeff, cd, deg2.data());
  for (size_t i = 0; i < n; ++i) area.fdata[i] = static_cast<float>(deg2[i] * kArcsec2PerDeg2);
  return 0;
}

int ComputeRelativeCellspan(pixcore::FitsOutputImage& area, pixcore::FitsOutputImage& relative,
                            const double* cd) {
  const size_t n = static_cast<size_t>(area.getNumPixels());
  const double nominal = pix_nominal_area(cd) * kArcsec2PerDeg2;
  if (nominal == 0.0) {
    // |det CD| is 0 as well, so the area map is 0 everywhere: so is its ratio.
    std::printf("nominal pixel area is 0\n");
    for (size_t i = 0; i < n; ++i) relative.fdata[i] = 0.0f;
    return 1;
  }
  for (size_t i = 0; i < n; ++i) {
    relative.fdata[i] = static_cast<float>(static_cast<double>(area.fdata[i]) / nominal);
  }
  return 0;
}

}  // namespace cellspan
