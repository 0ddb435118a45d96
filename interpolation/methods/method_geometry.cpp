/*
 * Turns the run's options and a frame's two-plane record into the plain sizes, offsets and scale
 * ratios that the sampling loops work with, and provides two NaN helpers for counting and blanking
 * values.
 */
#include "interpolation/methods/method_geometry.h"

#include <cmath>

#include "support/polygon/nanvalue.h"

InterpGeometry interp_geometry(const RegridOptions* opts, int nx, int ny) {
  InterpGeometry g;
  g.nx = nx > 0 ? nx : 0;
  g.ny = ny > 0 ? ny : 0;
  g.image_x = opts->image_x > 0 ? opts->image_x : 0;
  g.image_y = opts->image_y > 0 ? opts->image_y : 0;
  g.offset_x = static_cast<int>(opts->offset_x);
  g.offset_y = static_cast<int>(opts->offset_y);
  // Both arrays must be long enough or both pointers stay null. They point into opts' vectors, so
  // resizing those leaves the geometry dangling.
  if (opts->edge_x.size() >= static_cast<std::size_t>(g.image_x) + 1 &&
      opts->edge_y.size() >= static_cast<std::size_t>(g.image_y) + 1) {
    g.xe = opts->edge_x.data();
    g.ye = opts->edge_y.data();
  }
  return g;
}

void interp_pixel_ratios(const TwoPlaneRecord* plane, double* rx, double* ry) {
  *rx = std::fabs(plane->inc1[0] / plane->inc2[0]);
  *ry = std::fabs(plane->inc1[1] / plane->inc2[1]);
}

long interp_count_real(const double* values, std::size_t n) {
  long real = 0;
  for (std::size_t k = 0; k < n; ++k) real += iznand(values[k]) ? 0 : 1;
  return real;
}

void interp_fill_blank(double* values, std::size_t n) {
  if (values == nullptr) return;
  const double blank = nanvalue_blank_double();
  for (std::size_t k = 0; k < n; ++k) values[k] = blank;
}
