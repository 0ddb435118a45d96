// Method 1, area overlap: every output pixel's quadrilateral is mapped into
// the input frame and the exact overlap with each input pixel weighs it.
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "interpolation/methods/area_overlap.h"
#include "interpolation/methods/corner_row.h"
#include "support/polygon/nanvalue.h"
#include "support/polygon/overlap.h"

namespace {

// Keeps a pixel that overlaps nothing blank instead of dividing 0 by 0; a zero sum over a real
// area still gives 0.
double mean_or_blank(double sum, double area) {
  if ((sum == 0.0 && area == 0.0) || iznand(sum)) return nanvalue_blank_double();
  return sum / area;
}

// The output pixels of one row between corner rows lo (bottom) and hi (top).
long regrid_row(const Interp1Input& in, const Interp1Output& out, int j, const CornerRow& lo,
                const CornerRow& hi, double rx_ry, int verbose) {
  long real = 0;
  for (int i = 0; i < out.image_x; ++i) {
    // Pixel i is bounded by corners i and i + 1 of both rows. When one is unmapped, the pixel is
    // left untouched and is not counted as real.
    if (!(lo.ok[i] && lo.ok[i + 1] && hi.ok[i + 1] && hi.ok[i])) continue;
    const std::size_t k = static_cast<std::size_t>(j) * out.image_x + i;
    double s = 0.0, su = 0.0, a = 0.0, au = 0.0;
    if (in.unc != nullptr) {
      integrate_two_quad(lo.x[i], lo.y[i], lo.x[i + 1], lo.y[i + 1], hi.x[i + 1], hi.y[i + 1],
                         hi.x[i], hi.y[i], in.image, in.unc, &s, &su, in.nx, in.ny, &a, &au);
      // The uncertainty is divided by its own area au, not by the image's a.
      if (out.unc != nullptr) out.unc[k] = mean_or_blank(su, au);
    } else {
      s = integrate_quad(lo.x[i], lo.y[i], lo.x[i + 1], lo.y[i + 1], hi.x[i + 1], hi.y[i + 1],
                         hi.x[i], hi.y[i], in.image, in.nx, in.ny, &a);
    }
    // Turns the overlap area from input-grid pixels into a fraction of the output pixel. With
    // output pixels half the input size, rx * ry = 4 and a full overlap has a = 0.25, giving 1. At
    // F = 2 the scaled corners make a = 1, and dividing by F * F gives 1 again.
    out.covg[k] = in.fine >= 1 ? a * rx_ry / (static_cast<double>(in.fine) * in.fine) : a * rx_ry;
    out.image[k] = mean_or_blank(s, a);
    if (!iznand(out.image[k])) ++real;
    if (verbose) {
      std::printf("i j k %d %d %d img wght %f %f area %f  img cov  %f %f\n", i, j,
                  static_cast<int>(k), s, su, a, out.image[k], out.covg[k]);
    }
  }
  return real;
}

}  // namespace

long interp1_kernel(const TwoPlaneRecord* rec, const Interp1Input& in, const Interp1Output& out,
                    int verbose) {
  const double rx = std::fabs(rec->inc1[0] / rec->inc2[0]);
  const double ry = std::fabs(rec->inc1[1] / rec->inc2[1]);
  if (verbose) {
    std::printf("cdelt1 img grf %f %f\n", rec->inc1[0], rec->inc2[0]);
    std::printf("cdelt2 img grf %f %f\n", rec->inc1[1], rec->inc2[1]);
    std::printf("ratio x y%f %f\n", rx, ry);
  }
  const double scale = in.fine >= 1 ? in.fine : 1.0;
  const int n = out.image_x + 1;
  // A row of image_x pixels has image_x + 1 corners, and both buffers are reused for the whole
  // frame.
  CornerRow lo(n), hi(n);
  long real = 0;
  if (out.image_x > 0 && out.image_y > 0) {
    map_corner_row_to_plane1(rec, n, out.xe, out.ye[0], scale, &lo);
    for (int j = 0; j < out.image_y; ++j) {
      map_corner_row_to_plane1(rec, n, out.xe, out.ye[j + 1], scale, &hi);
      real += regrid_row(in, out, j, lo, hi, rx * ry, verbose);
      // This row's top corners become the next row's bottom ones, so lo holds edge j whenever an
      // iteration starts; the old lo is overwritten by the next mapping.
      std::swap(lo, hi);
    }
  }
  if (verbose) std::printf("real k %d \n", static_cast<int>(real));
  return real;
}

void do_interp_1(const RegridOptions* opts, const ModuleStatus* status, const RegridFrame* frame,
                 const TwoPlaneRecord* rec, const double* image, const double* unc, double* out,
                 double* out_unc, double* covg) {
  // The grid size uses at least 1, while in.fine below keeps the raw option, since the kernel
  // makes its own test for values under 1.
  const int f = opts->fineres >= 1 ? opts->fineres : 1;
  Interp1Input in;
  in.nx = frame->nx * f;
  in.ny = frame->ny * f;
  in.fine = opts->fineres;
  in.image = image;
  // A null here makes the kernel integrate the image alone.
  in.unc = opts->unc_present ? unc : nullptr;
  Interp1Output o;
  o.image_x = opts->image_x;
  o.image_y = opts->image_y;
  o.xe = opts->edge_x.data();
  o.ye = opts->edge_y.data();
  o.image = out;
  o.unc = opts->unc_present ? out_unc : nullptr;
  o.covg = covg;
  interp1_kernel(rec, in, o, status->verbose);
}
