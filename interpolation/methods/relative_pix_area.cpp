#include "interpolation/methods/relative_pix_area.h"

#include <cmath>
#include <cstddef>

#include "support/common/pixel_convention.h"

namespace px = skyweave::pixel;

void pix_sky_area_map(int nx, int ny, const DistCoeff* coeff, const double cd[4], double* area) {
  if (nx <= 0 || ny <= 0) return;
  const double det = cd[0] * cd[3] - cd[1] * cd[2];
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double x0 = px::fits_edge(i), x1 = px::fits_edge(i + 1);
      const double y0 = px::fits_edge(j), y1 = px::fits_edge(j + 1);
      const double u[4] = {x0, x1, x1, x0};
      const double v[4] = {y0, y0, y1, y1};
      long double x[4], y[4];
      for (int c = 0; c < 4; ++c) {
        double xc, yc;
        undistort(u[c], v[c], coeff, &xc, &yc);
        x[c] = xc;
        y[c] = yc;
      }
      const long double s = (x[0] * y[1] - x[1] * y[0]) + (x[1] * y[2] - x[2] * y[1]) +
                            (x[2] * y[3] - x[3] * y[2]) + (x[3] * y[0] - x[0] * y[3]);
      area[static_cast<std::size_t>(j) * nx + i] = std::fabs(static_cast<double>(s * 0.5L * det));
    }
  }
}

double pix_nominal_area(const double cd[4]) {
  const double t = std::atan2(-cd[1], cd[3]);
  const double c1 = std::cos(t) * cd[0] + std::sin(t) * cd[2];
  const double c2 = -std::sin(t) * cd[1] + std::cos(t) * cd[3];
  return std::fabs(c1 * c2);
}

int relative_pix_area_map(int nx, int ny, const DistCoeff* coeff, const double cd[4], double* map) {
  pix_sky_area_map(nx, ny, coeff, cd, map);
  const double nominal = pix_nominal_area(cd);
  if (nominal == 0.0) return 1;
  const std::size_t n = (nx > 0 && ny > 0) ? static_cast<std::size_t>(nx) * ny : 0;
  for (std::size_t k = 0; k < n; ++k) map[k] /= nominal;
  return 0;
}
