// Method 4, forward direction (flux conservation): input pixel centres
// spread onto the output sub-image.
#include <cmath>
#include <cstdio>
#include <new>
#include <stdexcept>

#include "interpolation/methods/cubic.h"
#include "interpolation/methods/method_geometry.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"

namespace {

namespace px = skyweave::pixel;

// Neighbourhood extent along one axis: trunc(2r + 0.5) output pixels each
// way, one less on the side away from which the point is displaced.
void extents(double r, double f, int* lower, int* upper) {
  // n is the reach, in output pixels, of a kernel that extends two input pixels each way. For r =
  // 1, n is 2: f = 0.3 gives the range -1 to 2, four points, and f = 0 gives -2 to 2, whose end
  // points at distance 2 collect_points then drops.
  const int n = static_cast<int>(2.0 * r + 0.5);
  *lower = n - (f > 0.0 ? 1 : 0);
  *upper = n - (f < 0.0 ? 1 : 0);
}

// Collects the neighbourhood points of (X, Y) into work. Result: their count.
int collect_points(const CubicParams* p, bool verbose, int image_x, int image_y, double X, double Y,
                   double rx, double ry, CubicWork* work) {
  const double xc = px::continuous_centre_at(X), yc = px::continuous_centre_at(Y);
  int left, right, below, above;
  extents(rx, X - xc, &left, &right);
  extents(ry, Y - yc, &below, &above);
  // In spectral mode the point is spread along its own output row only.
  if (p->spectral) below = above = 0;
  if (verbose) std::printf("xend %d %d yend %d %d\n", left, right, below, above);
  int count = 0, visited = 0;
  for (int l = -below; l <= above; ++l) {
    for (int m = -left; m <= right; ++m) {
      const double cx = xc + m, cy = yc + l;
      // Dividing by the ratio turns output pixels into input pixels, the unit the kernel works in:
      // 3 output pixels at rx = 2 are a distance of 1.5.
      const double dx = std::fabs(cx - X) / rx, dy = std::fabs(cy - Y) / ry;
      ++visited;
      if (verbose)
        std::printf("l %d m %d npixs %d xcntr %f ycntr %f xdis %f ydis %f\n", l, m, visited, cx, cy,
                    dx, dy);
      if (!(dx < 2.0 && dy < 2.0)) continue;
      if (cx < 0.0 || cx > image_x || cy < 0.0 || cy > image_y) {
        if (p->debug) std::printf("Pixel =  %d (%f, %f) outside the image\n", visited, cx, cy);
        continue;
      }
      // Kept points are packed at the front of the arrays. Only the first `count` entries belong
      // to this input pixel; those after them may be left from an earlier one.
      work->hx[count] = cubic_convolution_kernel(dx, p->alpha);
      work->hy[count] = cubic_convolution_kernel(dy, p->alpha);
      work->index[count] = static_cast<long>(cx) + static_cast<long>(cy) * image_x;
      if (verbose)
        std::printf("npixs %d fxh fyh %f %f \n", count, work->hx[count], work->hy[count]);
      if (p->debug) {
        std::printf("Pixel =  %d  Coord of pixel center = (%f, %f)\n", count, cx, cy);
        std::printf("             Distance from the input pixel = (%f, %f)\n", dx, dy);
        std::printf("             Coefficients: h(x) = %f, h(y)= %f\n", work->hx[count],
                    work->hy[count]);
      }
      ++count;
    }
  }
  return count;
}

// Sizes the work arrays for the largest neighbourhood. Result: false when
// they cannot be allocated.
bool size_work(double rx, double ry, CubicWork* work) {
  const double nx = std::trunc(2.0 * rx + 0.5), ny = std::trunc(2.0 * ry + 0.5);
  // The widest range extents can give is n on both sides plus the centre: 5 * 5 = 25 entries for
  // rx = ry = 1. collect_points stores without a bounds check, so the two formulas must change
  // together.
  const double entries = (2.0 * nx + 1.0) * (2.0 * ny + 1.0);
  // The size is tested while still a double, before the cast to an integer type. A NaN ratio fails
  // the comparison and is refused too.
  if (!(entries >= 1.0 && entries < 1e9)) return false;
  try {
    const std::size_t n = static_cast<std::size_t>(entries);
    work->hx.assign(n, 0.0);
    work->hy.assign(n, 0.0);
    work->index.assign(n, 0);
  } catch (const std::bad_alloc&) {
    return false;
  } catch (const std::length_error&) {
    return false;
  }
  return true;
}

// This has to run once, after the last input pixel, because covg and bad_covg are complete only
// then.
void forward_normalise(const InterpGeometry& g, double* out, double* out_unc, double* covg,
                       const double* bad_covg) {
  const double blank = nanvalue_blank_double();
  for (std::size_t o = 0; o < g.output_size(); ++o) {
    const double bad = bad_covg[o];
    // Bad coverage of 1 or more leaves no good share to renormalise by.
    if (bad >= 1.0) {
      out[o] = blank;
      if (out_unc) out_unc[o] = blank;
      covg[o] = 0.0;
      continue;
    }
    // A blank set here stays NaN through the division below. For a covered pixel with out = 3.0
    // and bad = 0.25, the coverage becomes 0.75 and the value 3.0 / 0.75 = 4.0, which makes up for
    // the share lost to blank input pixels.
    if (covg[o] <= 0.0)
      out[o] = blank;
    else if (bad != 0.0)
      covg[o] = 1.0 - bad;
    out[o] /= 1.0 - bad;
    if (out_unc) out_unc[o] /= 1.0 - bad;
  }
}

void trace_input_pixel(const CubicParams& p, const InterpGeometry& g, int i, int j, double X,
                       double Y) {
  const int col = static_cast<int>(X), row = static_cast<int>(Y);
  if (p.verbose)
    std::printf("i %d j %d outindx %d xinp yinp  %f  %f rx ry  %f %f stat %d \n", i, j,
                row * g.image_x + col, px::fits_centre(i), px::fits_centre(j), X, Y, 0);
  if (p.debug) {
    std::printf("Output pixel at this position in the interpolated image = (%d, %d)\n", col, row);
    std::printf(
        "The pixel coordinates in the input frame of the center of\nthe projected "
        "interpolated pixel = (%f,%f)\n",
        X, Y);
  }
}

}  // namespace

void do_cubic_plane1_to_plane2(const CubicParams* p, const ModuleStatus* status, int image_x,
                               int image_y, double X, double Y, double rx, double ry, bool nonint,
                               double value, double unc_value, CubicWork* work, double* out,
                               double* out_unc, double* bad_covg, double* covg) {
  const bool verbose = status->verbose != 0;
  const int n = collect_points(p, verbose, image_x, image_y, X, Y, rx, ry, work);
  double norm = 1.0;
  // With a fractional ratio the kernel sum depends on where the point falls, so the weights are
  // scaled to add up to rx * ry. With rx = ry = 1.5 and a sum of 2.7, norm is 2.7 / 2.25 = 1.2.
  // For whole ratios norm stays 1.
  if (nonint) {
    double sum = 0.0;
    for (int c = 0; c < n; ++c) sum += work->hx[c] * work->hy[c];
    norm = sum / (rx * ry);
  }
  if (verbose) std::printf("sum_coeff %f\n", norm);
  if (norm == 0.0 || !std::isfinite(norm)) return;  // nothing to hand out
  // A blank input pixel hands out no value, but its weights go to bad_covg, from which
  // forward_normalise learns how much of each output pixel was lost. All these arrays are added
  // to, so they must hold 0 before the first input pixel.
  const bool good = !iznand(value) && !(p->with_unc && iznand(unc_value));
  for (int c = 0; c < n; ++c) {
    const double w = work->hx[c] * work->hy[c] / norm;
    const long o = work->index[c];
    if (good) {
      out[o] += w * value;
      if (p->with_unc) out_unc[o] += w * unc_value;
      covg[o] += w;
    } else {
      bad_covg[o] += w;
    }
  }
}

void do_interp_4_plane1_to_plane2(const RegridOptions* opts, ModuleStatus* status,
                                  const TwoPlaneRecord* plane, const RegridFrame* frame,
                                  const double* image, const double* unc, double* out,
                                  double* out_unc, double* covg, double* bad_covg) {
  const InterpGeometry g = cubic_geometry(opts, frame);
  CubicParams p = cubic_params(opts, status, unc, out_unc);
  double rx, ry;
  interp_pixel_ratios(plane, &rx, &ry);
  // One fractional ratio is enough: rx = 2 with ry = 1.5 turns the scaling on.
  const bool nonint = rx - std::trunc(rx) != 0.0 || ry - std::trunc(ry) != 0.0;
  if (p.verbose) {
    std::printf("pixratio x y %f %f\n", rx, ry);
    std::printf("mod of ratios %f %f frac opt %d\n", rx - std::trunc(rx), ry - std::trunc(ry),
                nonint ? 1 : 0);
  }
  CubicWork work;
  // The arrays are sized once per frame and reused for each input pixel. On failure the output
  // arrays have not been touched yet.
  if (!size_work(rx, ry, &work)) {
    std::printf("Error in allocating memory for bicubical coeffs \n");
    status->code = kCubicNoMemory;
    return;
  }
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      double x2, y2;
      // An input pixel whose centre does not map onto the image is skipped whole and adds to
      // neither coverage.
      if (plane1_to_plane2_transform(px::fits_centre(i), px::fits_centre(j), &x2, &y2, plane) !=
          kTwoPlaneOnImage) {
        if (p.debug) std::printf("This pixel lies outside the image.\n");
        continue;
      }
      // The debug trace starts with the input pixel that lands in the debug pixel.
      if (opts->debug_mode && static_cast<int>(px::fits_to_continuous(x2)) == opts->debug_x &&
          static_cast<int>(px::fits_to_continuous(y2)) == opts->debug_y)
        p.debug = true;
      // The debug test above uses coordinates of the whole grid. From here X and Y count from the
      // corner of the sub-image and may lie outside it; collect_points drops the outside points
      // one by one.
      const double X = px::fits_to_continuous(x2) - g.offset_x;
      const double Y = px::fits_to_continuous(y2) - g.offset_y;
      trace_input_pixel(p, g, i, j, X, Y);
      const std::size_t k = static_cast<std::size_t>(j) * g.nx + i;
      do_cubic_plane1_to_plane2(&p, status, g.image_x, g.image_y, X, Y, rx, ry, nonint, image[k],
                                p.with_unc ? unc[k] : 0.0, &work, out,
                                p.with_unc ? out_unc : nullptr, bad_covg, covg);
    }
  }
  forward_normalise(g, out, p.with_unc ? out_unc : nullptr, covg, bad_covg);
  if (p.verbose) std::printf("real k %ld \n", interp_count_real(out, g.output_size()));
  if (p.debug)
    for (std::size_t o = 0; o < g.output_size(); ++o)
      std::printf("i %d Img_Out %f \n", static_cast<int>(o), out[o]);
}
