// The cubic-convolution repair: each regridded pixel whose sixteen samples
// hold a rejected input pixel is sampled again with tesswarp's backward
// kernel after its rejected samples are blanked; every other pixel keeps
// the regridded frame's values.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "interpolation/methods/cubic.h"
#include "reproject/tessback/tessback_frame.h"
#include "support/common/pixel_convention.h"

namespace {

namespace px = skyweave::pixel;

struct CubicInput {
  const TessbackOptions* o;
  int nx, ny;
  bool unc;
  TessbackArrays* a;
};

// Blanks the rejected sample at centre (xc, yc); true when it was rejected.
bool blank_if_rejected(const CubicInput& in, double xc, double yc) {
  const std::size_t k = static_cast<std::size_t>(yc) * in.nx + static_cast<std::size_t>(xc);
  if (!tessback_rejected(in.o->rmask[k], in.o->rmask_fatal)) return false;
  in.a->image[k] = std::nan("");
  if (in.unc) in.a->unc[k] = std::nan("");
  return true;
}

// The rejected samples the scan found: among the four nearest, and others.
struct ScanResult {
  int near = 0, far = 0;
  bool touched() const { return near + far > 0; }
};

// One sample row l (3: the row behind) at centre yc, columns in the
// kernel's order: a column off the frame is passed over, one 2 or more
// from the point ends the row.
void scan_row(const CubicInput& in, double x, double y, const double cols[4], double yc, int l,
              ScanResult* r) {
  for (int m = 0; m < 4; ++m) {
    if (cols[m] < 0.0 || cols[m] > in.nx) continue;
    if (std::fabs(cols[m] - x) >= 2.0 || std::fabs(yc - y) >= 2.0) break;
    if (!blank_if_rejected(in, cols[m], yc)) continue;
    if (l <= 1 && m <= 1) {
      ++r->near;
    } else {
      ++r->far;
    }
  }
}

// The scan of the sixteen samples about (x, y), continuous input
// coordinates: blanks the rejected ones and counts them.
ScanResult scan_samples(const CubicInput& in, double x, double y) {
  const double xc = px::continuous_centre_at(x), yc = px::continuous_centre_at(y);
  const double sx = x < xc ? -1.0 : 1.0, sy = y < yc ? -1.0 : 1.0;
  const double cols[4] = {xc, xc + sx, xc + 2.0 * sx, xc - sx};
  ScanResult r;
  for (int l = 0; l < 3; ++l) {
    const double row = yc + l * sy;
    if (row < 0.0 || row > in.ny) break;
    scan_row(in, x, y, cols, row, l, &r);
  }
  const double behind = yc - sy;
  if (behind >= 0.0 && behind < in.ny) scan_row(in, x, y, cols, behind, 3, &r);
  return r;
}

// A rejected pixel's centre and the local linear map of the input frame
// onto the regridded frame there (regridded pixels per input pixel).
struct LocalMap {
  double cx, cy;  // the centre on the regridded frame, FITS
  double j[4];    // d(X, Y) / d(x, y), row-major
  double inv[4];  // its inverse
};

bool local_map(const TwoPlaneRecord* rec, int i, int jrow, LocalMap* m) {
  double X[3], Y[3];
  const double x = px::fits_centre(i), y = px::fits_centre(jrow);
  const double xs[3] = {x, x + 1.0, x}, ys[3] = {y, y, y + 1.0};
  for (int c = 0; c < 3; ++c) {
    const int r = plane1_to_plane2_transform(xs[c], ys[c], &X[c], &Y[c], rec);
    if ((r != kTwoPlaneOnImage && r != kTwoPlaneOffImage) || !std::isfinite(X[c]) ||
        !std::isfinite(Y[c])) {
      return false;
    }
  }
  m->cx = X[0];
  m->cy = Y[0];
  m->j[0] = X[1] - X[0];
  m->j[1] = X[2] - X[0];
  m->j[2] = Y[1] - Y[0];
  m->j[3] = Y[2] - Y[0];
  const double det = m->j[0] * m->j[3] - m->j[1] * m->j[2];
  if (!(std::fabs(det) > 0.0)) return false;
  m->inv[0] = m->j[3] / det;
  m->inv[1] = -m->j[1] / det;
  m->inv[2] = -m->j[2] / det;
  m->inv[3] = m->j[0] / det;
  return true;
}

// A rejected pixel is among the samples of a point only when the point
// lies less than two input pixels from its centre on both axes. The
// regridded pixels whose centres map there are found through the local
// linear map, with a quarter of an input pixel to spare for the
// distortion's curvature and the inverse's residual; the exact scan then
// decides.
constexpr double kSampleReach = 2.0 + 0.25;

void mark_near(const LocalMap& m, int w, int h, std::vector<char>* mark) {
  double reach_x = 0.0, reach_y = 0.0;  // the box's extent on the regridded frame
  for (int c = 0; c < 4; ++c) {
    const double dx = (c & 1 ? 1 : -1) * kSampleReach, dy = (c & 2 ? 1 : -1) * kSampleReach;
    reach_x = std::max(reach_x, std::fabs(m.j[0] * dx + m.j[1] * dy));
    reach_y = std::max(reach_y, std::fabs(m.j[2] * dx + m.j[3] * dy));
  }
  // Regridded pixel k has its centre at FITS k + 1.
  const int m0 = std::max(0, static_cast<int>(std::floor(m.cx - reach_x - 1.0)));
  const int m1 = std::min(w - 1, static_cast<int>(std::ceil(m.cx + reach_x - 1.0)));
  const int n0 = std::max(0, static_cast<int>(std::floor(m.cy - reach_y - 1.0)));
  const int n1 = std::min(h - 1, static_cast<int>(std::ceil(m.cy + reach_y - 1.0)));
  for (int n = n0; n <= n1; ++n) {
    for (int k = m0; k <= m1; ++k) {
      const double dX = px::fits_centre(k) - m.cx, dY = px::fits_centre(n) - m.cy;
      const double dx = m.inv[0] * dX + m.inv[1] * dY, dy = m.inv[2] * dX + m.inv[3] * dY;
      if (std::fabs(dx) < kSampleReach && std::fabs(dy) < kSampleReach) {
        (*mark)[static_cast<std::size_t>(n) * w + k] = 1;
      }
    }
  }
}

// The regridded pixels that may have a rejected pixel among their samples;
// when a rejected pixel cannot be mapped, every pixel.
std::vector<char> candidates(const CubicInput& in, const TwoPlaneRecord* rec) {
  const int w = in.o->regridded_nx, h = in.o->regridded_ny;
  std::vector<char> mark(static_cast<std::size_t>(w) * h, 0);
  for (int j = 0; j < in.ny; ++j) {
    for (int i = 0; i < in.nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * in.nx + i;
      if (!tessback_rejected(in.o->rmask[k], in.o->rmask_fatal)) continue;
      LocalMap m;
      if (!local_map(rec, i, j, &m)) {
        std::fill(mark.begin(), mark.end(), 1);
        return mark;
      }
      mark_near(m, w, h, &mark);
    }
  }
  return mark;
}

// Regridded pixel (m, n): when its centre maps onto the input frame and a
// rejected pixel is among its samples, its values sampled again.
void repair_pixel(const CubicInput& in, const TwoPlaneRecord* rec, const CubicParams& p,
                  const ModuleStatus* status, int m, int n) {
  double xin = 0.0, yin = 0.0;
  if (plane2_to_plane1_transform(px::fits_centre(m), px::fits_centre(n), &xin, &yin, rec) !=
      kTwoPlaneOnImage) {
    return;
  }
  const double x = px::fits_to_continuous(xin), y = px::fits_to_continuous(yin);
  if (p.verbose) std::printf("xinp yinp %f %f rx ry %f %f\n", xin, yin, x, y);
  const ScanResult scan = scan_samples(in, x, y);
  if (!scan.touched()) return;
  // Every sample the scan blanked is one the kernel counts as missing: a
  // nearest one, or more others than MAXBADPX, already decide the result.
  const bool missing = scan.near > 0 || scan.far > p.max_bad_pixels;
  const CubicSample s =
      missing ? CubicSample{std::nan(""), std::nan(""), 0.0}
              : do_cubic_plane2_to_plane1(&p, status, in.nx, in.ny, in.a->image.data(),
                                          in.unc ? in.a->unc.data() : nullptr, x, y);
  const std::size_t k = static_cast<std::size_t>(n) * in.o->regridded_nx + m;
  in.a->out_image[k] = s.image;
  if (in.unc) in.a->out_unc[k] = s.unc;
  in.a->out_cov[k] = s.covg;
  if (p.verbose) std::printf("cov in out %d  %f %f\n", static_cast<int>(k), in.a->coverage[k], s.covg);
}

}  // namespace

void do_reinterp_4(const TessbackOptions* o, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* a) {
  const CubicInput in{o, frame->naxes[0], frame->naxes[1], o->use_unc && !a->unc.empty(), a};
  CubicParams p;
  p.alpha = o->alpha;
  p.max_bad_pixels = o->max_bad;
  p.with_unc = in.unc;
  p.verbose = status->verbose != 0;
  a->out_image = a->regridded;
  a->out_cov = a->coverage;
  if (in.unc) a->out_unc = a->regridded_unc;
  const std::vector<char> near = candidates(in, rec);
  for (int n = 0; n < o->regridded_ny; ++n) {
    for (int m = 0; m < o->regridded_nx; ++m) {
      if (near[static_cast<std::size_t>(n) * o->regridded_nx + m]) repair_pixel(in, rec, p, status, m, n);
    }
  }
}
