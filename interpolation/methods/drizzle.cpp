/*
 * Regrids a frame by mapping the shrunk corners of each input pixel onto the output sub-image and
 * sharing out its value by overlap area. A spreading pass adds weighted values and weights to the
 * output and coverage arrays, and a final pass divides the one by the other. The arrays must hold
 * 0 at the start, and the division must wait until the spreading is done. Uncertainties take the
 * same path as values.
 */
#include "interpolation/methods/drizzle.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <vector>

#include "interpolation/methods/method_geometry.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"
#include "support/polygon/overlap.h"

namespace {

namespace px = skyweave::pixel;

// One pass of the overlap scan per input pixel: without uncertainties the
// image and the coverage go together; with them the coverage is gathered as
// the plain overlap area (1/d^2 is the same for every pixel) and scaled
// after the last pixel, `tag` being scratch that distribute_quad_BB needs
// (without it, two passes).
void drizzle_spread(const InterpGeometry& g, const TwoPlaneRecord* plane, double d,
                    const double* image, const double* unc, double* out, double* out_unc,
                    double* covg, double* tag) {
  // For d = 0.5, w is 4 and the footprint runs from 0.25 to 0.75 of the pixel on each axis.
  const double w = 1.0 / (d * d);
  const double lo = (1.0 - d) / 2.0, hi = (1.0 + d) / 2.0;
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * g.nx + i;
      const double v = image[k] * w;
      if (iznand(v)) continue;
      const double u = unc ? unc[k] * w : 0.0;
      if (unc && iznand(u)) continue;
      double X[4], Y[4];
      if (!drizzle_corners(plane, g, i, j, lo, hi, X, Y)) continue;
      if (unc && !tag) {
        distribute_quad_2(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v, u, out, out_unc,
                          g.image_x, g.image_y);
        // This scan spreads w itself, so the coverage is already scaled; the loop after the last
        // pixel must therefore stay tied to `tag`.
        distribute_quad(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], w, covg, g.image_x,
                        g.image_y);
      } else if (unc) {
        distribute_quad_BB(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v, u, out, out_unc,
                           g.image_x, g.image_y, covg, tag, 0);
      } else {
        distribute_quad_2(X[0], Y[0], X[1], Y[1], X[2], Y[2], X[3], Y[3], v, w, out, covg,
                          g.image_x, g.image_y);
      }
    }
  }
  if (unc && tag)
    for (std::size_t o = 0; o < g.output_size(); ++o) covg[o] *= w;
}

void drizzle_normalise(const InterpGeometry& g, double* out, double* out_unc, const double* covg,
                       bool verbose) {
  if (verbose) {
    for (int j = 0; j < g.image_y; ++j)
      for (int i = 0; i < g.image_x; ++i) {
        const int k = j * g.image_x + i;
        std::printf("i j k %d %d %d img %f cov %f\n", i, j, k, out[k], covg[k]);
      }
  }
  const double blank = nanvalue_blank_double();
  for (std::size_t k = 0; k < g.output_size(); ++k) {
    if (covg[k] == 0.0) {
      out[k] = blank;
      if (out_unc) out_unc[k] = blank;
    } else {
      // Both arrays carry 1/d^2, so it cancels. Values 10 and 40 with overlaps 0.5 and 0.25 and w
      // = 4 give (20 + 40) / (2 + 1) = 20.
      out[k] /= covg[k];
      if (out_unc) out_unc[k] /= covg[k];
    }
  }
  if (verbose) std::printf("real k %ld \n", interp_count_real(out, g.output_size()));
}

}  // namespace

bool drizzle_corners(const TwoPlaneRecord* plane, const InterpGeometry& g, int i, int j, double lo,
                     double hi, double* X, double* Y) {
  const double x0 = px::fits_edge(i) + lo, x1 = px::fits_edge(i) + hi;
  const double y0 = px::fits_edge(j) + lo, y1 = px::fits_edge(j) + hi;
  const double cx[4] = {x0, x1, x1, x0};
  const double cy[4] = {y0, y0, y1, y1};
  for (int c = 0; c < 4; ++c) {
    const int r = plane1_to_plane2_transform(cx[c], cy[c], &X[c], &Y[c], plane);
    // A corner off the image is still accepted, so a pixel across the border can give the part
    // that overlaps. After a false result X and Y may be partly filled.
    if (r != kTwoPlaneOnImage && r != kTwoPlaneOffImage) return false;
    // The shift puts the left edge of the first sub-image column at 0.
    X[c] -= px::fits_edge(g.offset_x);
    Y[c] -= px::fits_edge(g.offset_y);
  }
  return true;
}

void do_interp_2(const RegridOptions* opts, const ModuleStatus* status,
                 const TwoPlaneRecord* plane, const RegridFrame* frame, const double* image,
                 const double* unc, double* out, double* out_unc, double* covg) {
  const InterpGeometry g = interp_geometry(opts, frame->nx, frame->ny);
  const bool with_unc = opts->unc_present && unc != nullptr && out_unc != nullptr;
  const double d = opts->driz_fac;
  if (d != 0.0 && std::isfinite(d)) {
    std::vector<double> tag;
    try {
      // The scratch stays empty without uncertainties. If it cannot be allocated it is emptied as
      // well, and drizzle_spread then gets a null tag and scans twice instead of failing.
      tag.resize(with_unc ? g.output_size() : 0);
    } catch (const std::bad_alloc&) {
      tag.clear();
    }
    drizzle_spread(g, plane, d, image, with_unc ? unc : nullptr, out, with_unc ? out_unc : nullptr,
                   covg, tag.empty() ? nullptr : tag.data());
  }
  // This runs even when nothing was spread: with the coverage still 0, each output pixel becomes
  // blank.
  drizzle_normalise(g, out, with_unc ? out_unc : nullptr, covg, status->verbose != 0);
}
