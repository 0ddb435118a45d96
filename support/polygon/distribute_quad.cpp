// The distribute family: scatter a value, weighted by the overlap area, into
// every output pixel under a quadrilateral (push regridding: one input pixel
// mapped onto the output grid), or set or OR a value there. Only pixels with
// an overlap above OVERLAP_MIN_AREA are written.
#include <cmath>

#include "support/polygon/overlap.h"
#include "support/polygon/overlap_scan.h"
#include "support/polygon/polygon.h"

using overlap_detail::overlap_scan;

// Each overlapped pixel gains its area times v, so a quad lying wholly on the image shares out v
// times its own area. With nx = 2, ny = 1 and v = 4, a unit square from x = 0.5 to 1.5 overlaps
// both pixels by 0.5 and adds 2 to each. A NaN v is not filtered and turns every overlapped pixel
// into NaN.
void distribute_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4, double v, double* out, int nx, int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) { out[k] += a * v; });
}

void distribute_quad_2(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, double val1, double val2, double* out1,
                       double* out2, int nx, int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // One scan serves both outputs, so each partial pixel is measured once and both get the same
  // area.
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) {
    out1[k] += a * val1;
    out2[k] += a * val2;
  });
}

void distribute_two_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double val1, double* out1, double val2,
                         double* out2, int nx, int ny) {
  distribute_quad_2(x1, y1, x2, y2, x3, y3, x4, y4, val1, val2, out1, out2, nx, ny);
}

// The n-plane members run the pixel loop once per plane, plane 0 first, so a
// plane's additions happen in the same order as for a one-plane call.
void distribute_quad_n(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, const double* v, double** planes, int n, int nx,
                       int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // The areas are recomputed for each plane, so the cost grows with n; n of zero or less writes
  // nothing.
  for (int p = 0; p < n; ++p) {
    double* plane = planes[p];
    const double vp = v[p];
    overlap_scan(quad, nx, ny, [&](std::size_t k, double a) { plane[k] += a * vp; });
  }
}

void distribute_quad_n_1D(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, const double* v, double* cube, int n, int nx,
                          int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // Widened before multiplying, since nx * ny as a 32-bit int would overflow at, say, 50000 x
  // 50000.
  const std::size_t plane_size = static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny);
  for (int p = 0; p < n; ++p) {
    // With nx = 4, ny = 3 and p = 2 the plane starts at cube + 24, and its pixel (1, 2), k = 9, is
    // cube[33].
    double* plane = cube + static_cast<std::size_t>(p) * plane_size;
    const double vp = v[p];
    overlap_scan(quad, nx, ny, [&](std::size_t k, double a) { plane[k] += a * vp; });
  }
}

void distribute_quad_BB(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, double val1, double val2, double* out1,
                        double* out2, int nx, int ny, double* areaout, double* tagout,
                        int tag) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  const double tag_value = static_cast<double>(tag);
  // Over many quads out1 and areaout build up together, so their quotient is the area-weighted
  // mean; tagout keeps only the tag of the last quad to touch the pixel.
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) {
    out1[k] += a * val1;
    out2[k] += a * val2;
    areaout[k] += a;
    tagout[k] = tag_value;
  });
}

void unweighted_distribute_quad(double x1, double y1, double x2, double y2, double x3,
                                double y3, double x4, double y4, double v, double* out, int nx,
                                int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // The area serves only as the threshold test inside the scan. Where quads share a pixel the last
  // call wins, so call order matters.
  overlap_scan(quad, nx, ny, [&](std::size_t k, double) { out[k] = v; });
}

void unweighted_distribute_quad_unset(double x1, double y1, double x2, double y2, double x3,
                                      double y3, double x4, double y4, double v, double* out,
                                      int nx, int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // The first quad to reach a pixel wins here, the reverse of unweighted_distribute_quad. The
  // caller must fill out with NaN beforehand, or nothing is written; a NaN v leaves its pixels
  // open to later calls.
  overlap_detail::overlap_scan_unless(
      quad, nx, ny, [&](std::size_t k) { return !std::isnan(out[k]); },
      [&](std::size_t k, double) { out[k] = v; });
}

void mask_distribute_quad_short(double x1, double y1, double x2, double y2, double x3,
                                double y3, double x4, double y4, std::int16_t v,
                                std::int16_t* out, int nx, int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  // The OR is done in int after promotion, hence the cast back. Bits are only ever added (1 then 4
  // gives 5), so the order of quads does not matter.
  overlap_scan(quad, nx, ny,
               [&](std::size_t k, double) { out[k] = static_cast<std::int16_t>(out[k] | v); });
}

void mask_distribute_quad_int(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, int v, int* out, int nx, int ny) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  overlap_scan(quad, nx, ny, [&](std::size_t k, double) { out[k] |= v; });
}
