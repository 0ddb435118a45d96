// The area-overlap repair: the rejected input pixels are taken out of the
// regridded frame where they landed, and only there.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <utility>
#include <vector>

#include "interpolation/methods/corner_row.h"
#include "reproject/tessback/tessback_frame.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/overlap.h"

namespace {

namespace px = skyweave::pixel;

// The four corners of pixel (i, j), mapped by `to` and made continuous.
bool map_corners(int i, int j, const TwoPlaneRecord* rec, TwoPlaneTransform to, double x[4],
                 double y[4]) {
  static const double kDx[4] = {0.5, 1.5, 1.5, 0.5};
  static const double kDy[4] = {0.5, 0.5, 1.5, 1.5};
  for (int c = 0; c < 4; ++c) {
    double u = 0.0, v = 0.0;
    if (!corner_mapped(to(i + kDx[c], j + kDy[c], &u, &v, rec))) return false;
    x[c] = px::fits_to_continuous(u);
    y[c] = px::fits_to_continuous(v);
  }
  return true;
}

double mean_or_blank(double sum, double area) {
  if (std::isnan(sum) || (sum == 0.0 && area == 0.0)) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return sum / area;
}

// Corners of one grid line of pixels mapped onto the other plane.
struct CornerLine {
  int row = -1;  // the grid line held (FITS y = row + 0.5)
  CornerRow corners;
};

void map_line(const TwoPlaneRecord* rec, TwoPlaneTransform to, int w, int row,
              CornerLine* line) {
  const std::size_t n = static_cast<std::size_t>(w) + 1;
  line->row = row;
  line->corners.x.resize(n);
  line->corners.y.resize(n);
  line->corners.ok.resize(n);
  const auto pixel_edge = [](int m) { return m + 0.5; };
  map_corner_row(rec, to, w + 1, pixel_edge, row + 0.5, 1.0, &line->corners);
}

// The corners of pixel m between lines lo and hi; false: one is not mapped.
bool line_corners(const CornerLine& lo, const CornerLine& hi, int m, double x[4], double y[4]) {
  const std::size_t c[4] = {static_cast<std::size_t>(m), static_cast<std::size_t>(m) + 1,
                            static_cast<std::size_t>(m) + 1, static_cast<std::size_t>(m)};
  bool ok = true;
  for (int q = 0; q < 4; ++q) {
    const CornerRow& line = q < 2 ? lo.corners : hi.corners;
    ok = ok && line.ok[c[q]];
    x[q] = line.x[c[q]];
    y[q] = line.y[c[q]];
  }
  return ok;
}

// Makes lo hold line n and hi line n + 1, keeping what is already mapped.
void lines_for_row(const TwoPlaneRecord* rec, TwoPlaneTransform to, int w, int n, CornerLine* lo,
                   CornerLine* hi) {
  if (lo->row != n) {
    if (hi->row == n) {
      std::swap(*lo, *hi);
    } else {
      map_line(rec, to, w, n, lo);
    }
  }
  if (hi->row != n + 1) map_line(rec, to, w, n + 1, hi);
}

// Spreads every rejected non-blank input pixel into the footprint and
// blanks it. A rejected pixel with a blank uncertainty is taken too: it
// must not survive in the image integral.
void removal_pass(const TessbackOptions* o, int nx, int ny, const TwoPlaneRecord* rec,
                  TessbackArrays* a) {
  const int w = o->regridded_nx, h = o->regridded_ny;
  const bool unc = o->use_unc && !a->unc.empty();
  CornerLine lo, hi;
  std::vector<char> taken(static_cast<std::size_t>(nx));
  for (int j = 0; j < ny; ++j) {
    int count = 0;
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      taken[i] = !std::isnan(a->image[k]) && tessback_rejected(o->rmask[k], o->rmask_fatal);
      count += taken[i];
    }
    if (count == 0) continue;
    const bool by_line = count * 4 > nx;
    if (by_line) lines_for_row(rec, plane1_to_plane2_transform, nx, j, &lo, &hi);
    for (int i = 0; i < nx; ++i) {
      if (!taken[i]) continue;
      double x[4], y[4];
      const bool ok = by_line ? line_corners(lo, hi, i, x, y)
                              : map_corners(i, j, rec, plane1_to_plane2_transform, x, y);
      if (!ok) continue;
      distribute_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 1.0, a->footprint.data(),
                      w, h);
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      a->image[k] = std::numeric_limits<double>::quiet_NaN();
      if (unc) a->unc[k] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

// Integrates regridded pixel k afresh from the remaining input over the
// corners x, y (continuous input coordinates); ok false: not mappable.
void integrate_pixel(int nx, int ny, bool ok, const double x[4], const double y[4],
                     std::size_t k, double rx_ry, bool unc, TessbackArrays* a) {
  const double blank = std::numeric_limits<double>::quiet_NaN();
  if (!ok) {
    a->out_image[k] = blank;
    a->out_cov[k] = 0.0;
    if (unc) a->out_unc[k] = blank;
    return;
  }
  double p = 0.0, q = 0.0, area = 0.0, area_unc = 0.0;
  if (unc) {
    integrate_two_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], a->image.data(),
                       a->unc.data(), &p, &q, nx, ny, &area, &area_unc);
    a->out_unc[k] = mean_or_blank(q, area_unc);
  } else {
    p = integrate_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], a->image.data(), nx, ny,
                       &area);
  }
  a->out_cov[k] = area * rx_ry;
  a->out_image[k] = mean_or_blank(p, area);
}

// A regridded pixel whose footprint is its whole area lies on rejected
// input only: integrating it again would find no valid pixel, so it is
// blanked at once. The margin is far below any real sliver of valid input
// and far above the rounding of a footprint summed from a few pieces.
constexpr double kWholePixel = 1.0 - 1e-9;

void blank_pixel(std::size_t k, bool unc, TessbackArrays* a) {
  a->out_image[k] = std::numeric_limits<double>::quiet_NaN();
  a->out_cov[k] = 0.0;
  if (unc) a->out_unc[k] = std::numeric_limits<double>::quiet_NaN();
}

// Recomputes the positive-footprint pixels of row n. A row with many of
// them maps its two corner lines once (the lower one kept from the row
// before); a row with few maps each pixel's own corners.
void recompute_row(const TessbackOptions* o, int nx, int ny, const TwoPlaneRecord* rec, int n,
                   double rx_ry, CornerLine* lo, CornerLine* hi, TessbackArrays* a) {
  const int w = o->regridded_nx;
  const std::size_t row0 = static_cast<std::size_t>(n) * w;
  const bool unc = o->use_unc && !a->unc.empty();
  int partial = 0;
  for (int m = 0; m < w; ++m) {
    const double f = a->footprint[row0 + m];
    if (f >= kWholePixel) {
      blank_pixel(row0 + m, unc, a);
    } else if (f > 0.0) {
      ++partial;
    }
  }
  if (partial == 0) return;
  const bool by_line = partial * 4 > w;
  if (by_line) lines_for_row(rec, plane2_to_plane1_transform, w, n, lo, hi);
  for (int m = 0; m < w; ++m) {
    const double f = a->footprint[row0 + m];
    if (!(f > 0.0) || f >= kWholePixel) continue;
    double x[4], y[4];
    const bool ok = by_line ? line_corners(*lo, *hi, m, x, y)
                            : map_corners(m, n, rec, plane2_to_plane1_transform, x, y);
    integrate_pixel(nx, ny, ok, x, y, row0 + m, rx_ry, unc, a);
  }
}

}  // namespace

void do_reinterp_1(const TessbackOptions* o, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* a) {
  const double rx = std::fabs(rec->inc1[0] / rec->inc2[0]);
  const double ry = std::fabs(rec->inc1[1] / rec->inc2[1]);
  if (status->verbose) {
    std::printf("cdelt1 img cdelt 11 12  %f %f\n", rec->inc1[0], rec->inc2[0]);
    std::printf("cdelt2 int cdelt21 22  %f %f\n", rec->inc1[1], rec->inc2[1]);
    std::printf("ratio x y%f %f\n", rx, ry);
  }
  const int nx = frame->naxes[0], ny = frame->naxes[1];
  removal_pass(o, nx, ny, rec, a);
  const bool unc = o->use_unc && !a->unc.empty();
  // The outputs start as the regridded frame, its coverage and uncertainty,
  // which nothing reads after this: their storage is handed over, not copied.
  a->out_image = std::move(a->regridded);
  a->out_cov = std::move(a->coverage);
  if (unc) a->out_unc = std::move(a->regridded_unc);
  CornerLine lo, hi;
  for (int n = 0; n < o->regridded_ny; ++n) recompute_row(o, nx, ny, rec, n, rx * ry, &lo, &hi, a);
}
