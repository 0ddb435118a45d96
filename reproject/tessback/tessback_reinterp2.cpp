// The drizzle repair: the drizzled contribution of the rejected input
// pixels is taken out of the regridded values; nothing is integrated anew.
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "interpolation/methods/drizzle.h"
#include "reproject/tessback/tessback_frame.h"
#include "support/polygon/overlap.h"

namespace {

// What the rejected pixels had put into each regridded pixel: value x w
// (S), uncertainty x w (U) and w (R), each times the overlap area.
struct Removed {
  std::vector<double> s, u, r;
};

// Whether input pixel k is taken out: rejected and not blank. With the
// uncertainty flag tesswarp left a pixel with a blank uncertainty out of
// the drizzle altogether, so there is nothing of it to take out.
bool taken_out(const TessbackOptions* o, const TessbackArrays* a, bool unc, std::size_t k) {
  if (std::isnan(a->image[k]) || !tessback_rejected(o->rmask[k], o->rmask_fatal)) return false;
  return !(unc && std::isnan(a->unc[k]));
}

void accumulate(const TessbackOptions* o, int nx, int ny, const TwoPlaneRecord* rec, bool unc,
                const TessbackArrays* a, Removed* removed) {
  const int w = o->regridded_nx, h = o->regridded_ny;
  const double d = o->drizzle_factor;
  const double weight = 1.0 / (d * d);
  const double lo = (1.0 - d) / 2.0, hi = (1.0 + d) / 2.0;
  InterpGeometry g;  // the regridded frame is plane 2 itself: offsets 0
  g.image_x = w;
  g.image_y = h;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * nx + i;
      if (!taken_out(o, a, unc, k)) continue;
      double X[4], Y[4];
      if (!drizzle_corners(rec, g, i, j, lo, hi, X, Y)) continue;
      const double v = a->image[k] * weight;
      if (unc) {
        distribute_quad_2(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v, a->unc[k] * weight,
                          removed->s.data(), removed->u.data(), w, h);
      } else {
        distribute_quad(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v, removed->s.data(), w, h);
      }
      distribute_quad(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], weight, removed->r.data(), w,
                      h);
    }
  }
}

// Regridded pixel k without the removed contribution: the drizzled mean
// v = sum / c becomes (v c - S) / (c - R).
void repair_pixel(std::size_t k, bool unc, bool verbose, const Removed& removed,
                  TessbackArrays* a) {
  const double blank = std::numeric_limits<double>::quiet_NaN();
  const double c = a->coverage[k];
  const double rest = c - removed.r[k];
  if (std::fabs(rest) > 1e-6) {
    a->out_image[k] = (a->regridded[k] * c - removed.s[k]) / rest;
    if (unc) a->out_unc[k] = (a->regridded_unc[k] * c - removed.u[k]) / rest;
    a->out_cov[k] = rest;
  } else {
    a->out_image[k] = blank;
    if (unc) a->out_unc[k] = blank;
    a->out_cov[k] = 0.0;
  }
  if (verbose) {
    std::printf("cov in out %d  %f %f\n", static_cast<int>(k), c, a->out_cov[k]);
  }
}

}  // namespace

void do_reinterp_2(const TessbackOptions* o, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* a) {
  const int nx = frame->naxes[0], ny = frame->naxes[1];
  const std::size_t n = static_cast<std::size_t>(o->regridded_nx) * o->regridded_ny;
  const bool unc = o->use_unc && !a->unc.empty();
  const bool verbose = status->verbose != 0;
  Removed removed{std::vector<double>(n, 0.0), std::vector<double>(unc ? n : 0, 0.0),
                  std::vector<double>(n, 0.0)};
  accumulate(o, nx, ny, rec, unc, a, &removed);
  if (verbose) {
    for (std::size_t k = 0; k < n; ++k) {
      if (removed.s[k] != 0.0) std::printf("i %d image %f\n", static_cast<int>(k), removed.s[k]);
    }
    for (std::size_t k = 0; k < n; ++k) {
      if (removed.r[k] != 0.0) std::printf("i %d covg %f\n", static_cast<int>(k), removed.r[k]);
    }
  }
  a->footprint = removed.r;
  a->out_image = a->regridded;
  a->out_cov = a->coverage;
  if (unc) a->out_unc = a->regridded_unc;
  for (std::size_t k = 0; k < n; ++k) {
    if (a->footprint[k] > 0.0) repair_pixel(k, unc, verbose, removed, a);
  }
}
