// The integrate family: area-weighted sums of the image pixels under a
// quadrilateral (pull regridding: one output pixel mapped into the input).
#include "support/polygon/nanvalue.h"
#include "support/polygon/overlap.h"
#include "support/polygon/overlap_scan.h"
#include "support/polygon/polygon.h"

#include <cmath>

using overlap_detail::overlap_scan;
using overlap_detail::quad_is_finite;

namespace {

// Sums of one image under one quad, with the counters of the blank rule.
struct Gather {
  double sum = 0.0;
  double area = 0.0;
  // Counts blank pixels too, so blank never exceeds it, and equality means that no pixel
  // contributed.
  int overlapped = 0;
  int blank = 0;

  // a: overlap area; v: the pixel's value. Returns whether v counted.
  bool add(double a, double v) {
    ++overlapped;
    // Only NaN is blank; an infinite pixel counts and carries into the sum.
    if (iznand(v)) {
      ++blank;
      return false;
    }
    area += a;
    sum += a * v;
    return true;
  }
  // NaN when something was overlapped and all of it was blank.
  double result() const {
    // The overlapped > 0 test keeps a quad that misses the image at 0 instead of NaN, as both
    // counters are then 0 and equal.
    return (overlapped > 0 && blank == overlapped) ? nanvalue_blank_double() : sum;
  }
};

}  // namespace

double integrate_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                      double x4, double y4, const double* image, int nx, int ny,
                      double* area) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  *area = 0.0;
  // Needed although the scan itself skips such a quad: with nothing visited, result() would return
  // 0, not the blank value.
  if (!quad_is_finite(quad)) return nanvalue_blank_double();
  Gather g;
  // Values 2, NaN and 6 with areas 0.25, 0.5 and 0.25 give a sum of 2 and an area of 0.5, hence a
  // mean of 4; the blank pixel lowers neither.
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) { g.add(a, image[k]); });
  *area = g.area;
  return g.result();
}

double integrate_quad_2(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image, const double* uncertainty,
                        int nx, int ny, double* area, double* area2, double* unc) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  *area = 0.0;
  *area2 = 0.0;
  *unc = 0.0;
  if (!quad_is_finite(quad)) return nanvalue_blank_double();
  Gather g;
  double a2 = 0.0;
  double var = 0.0;
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) {
    // Leaving here on a blank pixel keeps a2 and var over the same pixels as g.area.
    if (!g.add(a, image[k])) return;
    a2 += a * a;
    // Variances add with squared weights: two pixels of area 0.5 and uncertainty 2 give var = 2
    // and *unc of about 1.41. A NaN uncertainty under a valid pixel makes *unc NaN.
    var += a * a * uncertainty[k] * uncertainty[k];
  });
  *area = g.area;
  *area2 = a2;
  *unc = std::sqrt(var);
  return g.result();
}

double integrate_quad_3(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image, const double* uncertainty,
                        const std::int16_t* mask, int nx, int ny, double* area, double* area2,
                        double* unc, std::int16_t* maskbits) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  *area = 0.0;
  *area2 = 0.0;
  *unc = 0.0;
  *maskbits = 0;
  if (!quad_is_finite(quad)) return nanvalue_blank_double();
  Gather g;
  double a2 = 0.0;
  double var = 0.0;
  std::int16_t bits = 0;
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) {
    // Must come before the blank test below, so that the flags of a blank pixel still reach
    // *maskbits.
    bits = static_cast<std::int16_t>(bits | mask[k]);
    if (!g.add(a, image[k])) return;
    a2 += a * a;
    var += a * a * uncertainty[k] * uncertainty[k];
  });
  *area = g.area;
  *area2 = a2;
  *unc = std::sqrt(var);
  *maskbits = bits;
  return g.result();
}

void integrate_two_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image1, const double* image2,
                        double* sum1, double* sum2, int nx, int ny, double* area1,
                        double* area2) {
  const Polygon quad = stuff_four(x1, y1, x2, y2, x3, y3, x4, y4);
  *area1 = 0.0;
  *area2 = 0.0;
  if (!quad_is_finite(quad)) {
    *sum1 = nanvalue_blank_double();
    *sum2 = nanvalue_blank_double();
    return;
  }
  Gather g1;
  Gather g2;
  // Each image has its own Gather, so a pixel blank in one still counts in the other, and the two
  // areas can differ for the same quad.
  overlap_scan(quad, nx, ny, [&](std::size_t k, double a) {
    g1.add(a, image1[k]);
    g2.add(a, image2[k]);
  });
  *sum1 = g1.result();
  *sum2 = g2.result();
  *area1 = g1.area;
  *area2 = g2.area;
}
