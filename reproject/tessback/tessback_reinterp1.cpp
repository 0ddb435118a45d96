// The area-overlap repair: the rejected input pixels are taken out of the
// regridded frame where they landed, and only there.
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>

#include "reproject/tessback/tessback_frame.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/overlap.h"

namespace {

namespace px = skyweave::pixel;

bool mapped(int r) { return r == kTwoPlaneOnImage || r == kTwoPlaneOffImage; }

// The four corners of pixel (i, j), mapped by `to` and made continuous.
template <typename Transform>
bool map_corners(int i, int j, const TwoPlaneRecord* rec, Transform to, double x[4],
                 double y[4]) {
  static const double kDx[4] = {0.5, 1.5, 1.5, 0.5};
  static const double kDy[4] = {0.5, 0.5, 1.5, 1.5};
  for (int c = 0; c < 4; ++c) {
    double u = 0.0, v = 0.0;
    if (!mapped(to(i + kDx[c], j + kDy[c], &u, &v, rec))) return false;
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

// Spreads every rejected non-blank input pixel into the footprint and
// blanks it. A rejected pixel with a blank uncertainty is taken too: it
// must not survive in the image integral.
void removal_pass(const TessbackOptions* o, int nx, int ny, const TwoPlaneRecord* rec,
                  TessbackArrays* a) {
  const int w = o->regridded_nx, h = o->regridded_ny;
  const bool unc = o->use_unc && !a->unc.empty();
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      if (std::isnan(a->image[k]) || !tessback_rejected(o->rmask[k], o->rmask_fatal)) continue;
      double x[4], y[4];
      if (!map_corners(i, j, rec, plane1_to_plane2_transform, x, y)) continue;
      distribute_quad(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3], 1.0, a->footprint.data(),
                      w, h);
      a->image[k] = std::numeric_limits<double>::quiet_NaN();
      if (unc) a->unc[k] = std::numeric_limits<double>::quiet_NaN();
    }
  }
}

// Integrates regridded pixel (m, n) afresh from the remaining input.
void recompute(const TessbackOptions* o, int nx, int ny, const TwoPlaneRecord* rec, int m, int n,
               double rx_ry, TessbackArrays* a) {
  const std::size_t k = static_cast<std::size_t>(n) * o->regridded_nx + m;
  const bool unc = o->use_unc && !a->unc.empty();
  const double blank = std::numeric_limits<double>::quiet_NaN();
  double x[4], y[4];
  if (!map_corners(m, n, rec, plane2_to_plane1_transform, x, y)) {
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
  a->out_image = a->regridded;
  a->out_cov = a->coverage;
  if (unc) a->out_unc = a->regridded_unc;
  for (int n = 0; n < o->regridded_ny; ++n) {
    for (int m = 0; m < o->regridded_nx; ++m) {
      const std::size_t k = static_cast<std::size_t>(n) * o->regridded_nx + m;
      if (a->footprint[k] > 0.0) recompute(o, nx, ny, rec, m, n, rx * ry, a);
    }
  }
}
