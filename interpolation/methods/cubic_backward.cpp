// Method 4, backward direction: output pixel centres sampled in the input.
#include <cmath>
#include <cstdio>
#include <vector>

#include "interpolation/methods/cubic.h"
#include "interpolation/methods/method_geometry.h"
#include "support/common/pixel_convention.h"
#include "support/polygon/nanvalue.h"

namespace {

namespace px = skyweave::pixel;

// Running sums of one backward sample.
struct BackwardSums {
  // `missing` gathers the weights of points that are blank or outside the image; finish_sample
  // takes it from 1 to get the coverage.
  double sum = 0.0, usum = 0.0, missing = 0.0;
  // The blank counts take NaN points only. A point outside the image adds to `missing` but not to
  // these counts, so a sample near the border is not refused for it. `points` includes outside
  // points and only numbers the messages.
  int blank_closest = 0, blank_other = 0, points = 0;
};

// Visits one neighbourhood point at pixel centre (X, Y); l is the row
// (-1 for the row behind), m the column.
void visit_point(const CubicParams* p, bool verbose, int nx, int ny, const double* image,
                 const double* unc, double x, double y, double X, double Y, int l, int m,
                 BackwardSums* s) {
  const bool behind = l < 0;
  const int shown_l = behind ? 3 : l;
  const double dx = std::fabs(X - x), dy = std::fabs(Y - y);
  const double hx = cubic_convolution_kernel(dx, p->alpha);
  const double hy = cubic_convolution_kernel(dy, p->alpha);
  const double w = hx * hy;
  ++s->points;
  // With centres at half-integers and nx = 10, column 9.5 is inside and 10.5 is outside. The test
  // has to come before the pixel index is formed, since such a point has no element in the array.
  if (X < 0.0 || X > nx || Y < 0.0 || Y > ny) {
    if (verbose && !behind)
      std::printf("l %d m %d npixs %d xcntr %f ycntr %f xdis %f ydis %f\n", l, m, s->points, X, Y,
                  dx, dy);
    if (p->debug)
      std::printf(behind ? "Pixel =  %d (%f, %f)outside the image\n"
                         : "Pixel =  %d (%f, %f) outside the image\n",
                  s->points, X, Y);
    s->missing += w;
    return;
  }
  if (verbose)
    std::printf(behind ? " loop2 l %d m %d  npixs %d xcnt %f ycnt %f xdis %f ydis %f \n"
                       : "l %d m %d npixs %d xcntr %f ycntr %f xdis %f ydis %f\n",
                shown_l, m, s->points, X, Y, dx, dy);
  if (verbose) std::printf("fxh fyh %f %f \n", hx, hy);
  // A distance of exactly 2 is left out in the forward rows but examined in the row behind. When x
  // falls on a pixel centre, column 2 is exactly 2 away: a NaN there is ignored in the forward
  // rows but raises blank_other in the row behind.
  const bool examined = behind ? (dx <= 2.0 && dy <= 2.0) : (dx < 2.0 && dy < 2.0);
  if (!examined) return;
  // Truncating a centre gives its zero-based column and row: (3.5, 2.5) with nx = 10 is element 2
  // * 10 + 3 = 23.
  const std::size_t k = static_cast<std::size_t>(Y) * nx + static_cast<std::size_t>(X);
  const double v = image[k];
  const double u = p->with_unc ? unc[k] : 0.0;
  if (verbose)
    std::printf("m %d l %d xctnr %f %f xdis %f %f alpha %f image %d %f\n", m, shown_l, X, Y, dx, dy,
                p->alpha, static_cast<int>(k), v);
  if (p->debug) {
    std::printf("Pixel =  %d  Coord of pixel center = (%f, %f)\n", s->points, X, Y);
    std::printf("             Distance from the input pixel = (%f, %f)\n", dx, dy);
    std::printf("             Coefficients: h(x) = %f, h(y)= %f\n", hx, hy);
    std::printf("             Image Pixel value = %f\n", v);
    std::printf("             Product of coefficients and Image pixel = %f\n", w * v);
    if (p->with_unc) {
      std::printf("             Unc Pixel value = %f\n", u);
      std::printf("             Product of coefficients and Unc pixel = %f\n", w * u);
    }
  }
  if (iznand(v) || (p->with_unc && iznand(u))) {
    s->missing += w;
    // Columns 0 and 1 in rows 0 and 1 enclose the sample: four pixels, or two in spectral mode,
    // where only row 0 is visited. One blank among them makes finish_sample refuse the sample.
    const bool closest = !behind && l <= 1 && m <= 1;
    if (closest)
      ++s->blank_closest;
    else
      ++s->blank_other;
  }
  if (!iznand(v)) s->sum += w * v;
  if (p->with_unc && !iznand(u)) s->usum += w * u;
}

CubicSample finish_sample(const CubicParams* p, bool verbose, const BackwardSums& s) {
  const int closest = p->spectral ? 2 : 4;
  if (p->debug) {
    std::printf("\nNumber of NaNs found in %d closest pixels = %d\n", closest, s.blank_closest);
    std::printf(p->spectral ? "Number of NaNs found in the remaining 2 closest pixels = %d\n"
                            : "Number of NaNs found in the remaining 12 closest pixels = %d\n",
                s.blank_other);
  }
  if (verbose) std::printf("kc %d ko %d\n", s.blank_closest, s.blank_other);
  CubicSample r{nanvalue_blank_double(), nanvalue_blank_double(), 0.0};
  // A refused sample keeps the NaN values and coverage 0 set above. Otherwise the division makes
  // up for absent weights, taking the full set to sum to 1: with missing = 0.25 and sum = 3.0,
  // covg is 0.75 and the image value is 4.0.
  if (s.blank_closest == 0 && s.blank_other <= p->max_bad_pixels) {
    r.covg = 1.0 - s.missing;
    r.image = s.sum / r.covg;
    r.unc = s.usum / r.covg;
    if (verbose) std::printf("Final Output: Image = %f, miss = %f\n", s.sum, s.missing);
  }
  if (verbose || p->debug)
    std::printf("Final Output: Image = %f, Unc = %f Covg = %f\n", r.image, r.unc, r.covg);
  return r;
}

// Edge coordinates of the sub-image: the caller's when present, else made
// from the offsets (the FITS edges of the GRF pixels i + offset).
std::vector<double> edges_or_default(const double* given, int n, int offset) {
  // n pixels have n + 1 edges, so an array given by the caller must hold n + 1 values.
  std::vector<double> e(static_cast<std::size_t>(n) + 1);
  for (int i = 0; i <= n; ++i) e[i] = given ? given[i] : px::fits_edge(i + offset);
  return e;
}

}  // namespace

CubicSample do_cubic_plane2_to_plane1(const CubicParams* p, const ModuleStatus* status, int nx,
                                      int ny, const double* image, const double* unc, double x,
                                      double y) {
  const bool verbose = status->verbose != 0;
  const double xc = px::continuous_centre_at(x), yc = px::continuous_centre_at(y);
  const double sx = x < xc ? -1.0 : 1.0, sy = y < yc ? -1.0 : 1.0;
  // The order is nearest, next on the sample's side, two away, then the opposite side. With x =
  // 5.3 and xc = 5.5, sx is -1 and the columns are 5.5, 4.5, 3.5 and 6.5, at distances 0.2, 0.8,
  // 1.8 and 1.2. visit_point tells the closest pixels by this index, so the order must stay.
  const double cols[4] = {xc, xc + sx, xc + 2.0 * sx, xc - sx};
  if (p->debug) std::printf("Compute %d closest points: \n", p->spectral ? 4 : 16);
  BackwardSums s;
  // Spectral mode uses 4 points in the sample's own row; otherwise these three rows and the one
  // behind make 16.
  const int rows = p->spectral ? 1 : 3;
  for (int l = 0; l < rows; ++l)
    for (int m = 0; m < 4; ++m)
      visit_point(p, verbose, nx, ny, image, unc, x, y, cols[m], yc + l * sy, l, m, &s);
  if (!p->spectral)
    for (int m = 0; m < 4; ++m)
      visit_point(p, verbose, nx, ny, image, unc, x, y, cols[m], yc - sy, -1, m, &s);
  return finish_sample(p, verbose, s);
}

void do_interp_4_plane2_to_plane1(const RegridOptions* opts, ModuleStatus* status,
                                  const TwoPlaneRecord* plane, const RegridFrame* frame,
                                  const double* image, const double* unc, double* out,
                                  double* out_unc, double* covg, double* /*bad_covg*/) {
  const InterpGeometry g = cubic_geometry(opts, frame);
  CubicParams p = cubic_params(opts, status, unc, out_unc);
  const std::vector<double> xe = edges_or_default(g.xe, g.image_x, g.offset_x);
  const std::vector<double> ye = edges_or_default(g.ye, g.image_y, g.offset_y);
  for (int j = 0; j < g.image_y; ++j) {
    for (int i = 0; i < g.image_x; ++i) {
      const std::size_t o = static_cast<std::size_t>(j) * g.image_x + i;
      // Once set, p.debug is not cleared again, so the trace runs from this output pixel to the
      // end of the frame.
      if (opts->debug_mode && static_cast<int>(xe[i]) == opts->debug_x &&
          static_cast<int>(ye[j]) == opts->debug_y)
        p.debug = true;
      const double X = px::centre_from_edge(xe[i]), Y = px::centre_from_edge(ye[j]);
      double xin, yin;
      // An output pixel that does not map onto the input image keeps what the caller put there:
      // out, out_unc and covg are not written.
      if (plane2_to_plane1_transform(X, Y, &xin, &yin, plane) != kTwoPlaneOnImage) {
        if (p.debug) std::printf("This pixel lies outside the image.\n");
        continue;
      }
      if (p.verbose)
        std::printf("i %d j %d outindx %d xinp yinp  %f  %f rx ry  %f %f stat %d \n", i, j,
                    static_cast<int>(o), X, Y, xin, yin, 0);
      if (p.debug) {
        std::printf("Output pixel at this position in the interpolated image = (%d, %d)\n", i, j);
        std::printf(
            "The pixel coordinates in the input frame of the center of\nthe projected "
            "interpolated pixel = (%f,%f)\n",
            px::fits_to_continuous(xin), px::fits_to_continuous(yin));
      }
      // The transform works in FITS coordinates, while the sampling finds pixels by truncation and
      // so needs continuous ones.
      const CubicSample s = do_cubic_plane2_to_plane1(&p, status, g.nx, g.ny, image, unc,
                                                      px::fits_to_continuous(xin),
                                                      px::fits_to_continuous(yin));
      out[o] = s.image;
      if (p.with_unc) out_unc[o] = s.unc;
      covg[o] = s.covg;
    }
  }
  if (p.verbose) std::printf("real k %ld \n", interp_count_real(out, g.output_size()));
  if (p.debug)
    for (std::size_t o = 0; o < g.output_size(); ++o)
      std::printf("i %d Img_Out %f \n", static_cast<int>(o), out[o]);
}
