#include "interpolation/methods/relative_pix_area.h"

#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "support/common/pixel_convention.h"

namespace px = skyweave::pixel;

namespace {

// The undistorted corners of one line of pixel edges: the nx + 1 corners
// at the FITS edge coordinates u = fits_edge(0 .. nx) and height v.
struct CornerLine {
  std::vector<double> x, y;
  explicit CornerLine(int nx) : x(static_cast<std::size_t>(nx) + 1), y(x.size()) {}

  void undistort_at(const std::vector<double>& u, double v, const DistCoeff* coeff) {
    undistort_line(u.data(), static_cast<int>(u.size()), v, coeff, x.data(), y.data());
  }
};

}  // namespace

// Each corner is shared by up to four pixels: one line of corners is kept
// from one pixel row to the next, so every corner is undistorted once. The
// shoelace takes the same values in the same order as a pixel-by-pixel
// evaluation, so the areas are the same bits.
void pix_sky_area_map(int nx, int ny, const DistCoeff* coeff, const double cd[4], double* area) {
  if (nx <= 0 || ny <= 0) return;
  const double det = cd[0] * cd[3] - cd[1] * cd[2];
  std::vector<double> edges(static_cast<std::size_t>(nx) + 1);
  for (int i = 0; i <= nx; ++i) edges[static_cast<std::size_t>(i)] = px::fits_edge(i);
  CornerLine lower(nx), upper(nx);
  lower.undistort_at(edges, px::fits_edge(0), coeff);
  for (int j = 0; j < ny; ++j) {
    upper.undistort_at(edges, px::fits_edge(j + 1), coeff);
    double* row = area + static_cast<std::size_t>(j) * nx;
    for (int i = 0; i < nx; ++i) {
      // Lower left, lower right, upper right, upper left.
      const long double x[4] = {lower.x[i], lower.x[i + 1], upper.x[i + 1], upper.x[i]};
      const long double y[4] = {lower.y[i], lower.y[i + 1], upper.y[i + 1], upper.y[i]};
      const long double s = (x[0] * y[1] - x[1] * y[0]) + (x[1] * y[2] - x[2] * y[1]) +
                            (x[2] * y[3] - x[3] * y[2]) + (x[3] * y[0] - x[0] * y[3]);
      row[i] = std::fabs(static_cast<double>(s * 0.5L * det));
    }
    std::swap(lower, upper);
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
