// Polygon record utilities: building a quadrilateral, shoelace areas, the
// integer pixel bounds of a quadrilateral, the convexity test and the
// diagnostic print.
#include "support/polygon/polygon.h"

#include <cmath>
#include <cstdio>

const char* integrate_name() { return "integrate (library)"; }
const char* integrate_version() { return "1.31"; }

Polygon stuff_four(double x1, double y1, double x2, double y2, double x3, double y3,
                   double x4, double y4) {
  Polygon p;
  p.len = 5;
  p.pt[0] = PolyPoint{x1, y1};
  p.pt[1] = PolyPoint{x2, y2};
  p.pt[2] = PolyPoint{x3, y3};
  p.pt[3] = PolyPoint{x4, y4};
  p.pt[4] = p.pt[0];
  return p;
}

namespace {

// Shoelace sum taken about the first point: the same sum as about the
// origin, but the products stay of the size of the polygon, not of its
// pixel coordinates, so a 1e-14 sliver at x = 4000 is not swamped by
// rounding of 4000 * 4000 products.
double shoelace(const PolyPoint* pts, int n) {
  const double x0 = pts[0].x;
  const double y0 = pts[0].y;
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    const int k = (i + 1 == n) ? 0 : i + 1;
    sum += (pts[i].x - x0) * (pts[k].y - y0) - (pts[i].y - y0) * (pts[k].x - x0);
  }
  return std::fabs(sum) * 0.5;
}

// floor/ceil of v clamped in double to +-POLYGON_COORD_LIMIT before the
// conversion to int, so a huge coordinate near a projection limit cannot
// overflow it. Truncation and one correction step replace the library
// calls (the bounds of every quad of a regridding pass through here).
int floor_to_int(double v) {
  const double lim = static_cast<double>(POLYGON_COORD_LIMIT);
  if (v >= lim) return POLYGON_COORD_LIMIT;
  if (v <= -lim) return -POLYGON_COORD_LIMIT;
  const int t = static_cast<int>(v);
  return static_cast<double>(t) > v ? t - 1 : t;
}

int ceil_to_int(double v) {
  const double lim = static_cast<double>(POLYGON_COORD_LIMIT);
  if (v >= lim) return POLYGON_COORD_LIMIT;
  if (v <= -lim) return -POLYGON_COORD_LIMIT;
  const int t = static_cast<int>(v);
  return static_cast<double>(t) < v ? t + 1 : t;
}

double min4(double a, double b, double c, double d) {
  double m = a;
  m = (b > m) ? m : b;
  m = (c > m) ? m : c;
  return (d > m) ? m : d;
}

double max4(double a, double b, double c, double d) {
  double m = a;
  m = (m > b) ? m : b;
  m = (m > c) ? m : c;
  return (m > d) ? m : d;
}

}  // namespace

double area_poly(const Polygon* poly) {
  if (poly->len < 4) return 0.0;
  return shoelace(poly->pt, poly->len - 1);
}

double area_poly1(const PolyPoint* pts, int n) {
  if (n < 3) return 0.0;
  return shoelace(pts, n);
}

int rmin4floor(double a, double b, double c, double d) {
  if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))
    return POLYGON_COORD_LIMIT;
  return floor_to_int(min4(a, b, c, d));
}

int rmax4ceil(double a, double b, double c, double d) {
  if (std::isnan(a) || std::isnan(b) || std::isnan(c) || std::isnan(d))
    return -POLYGON_COORD_LIMIT;
  return ceil_to_int(max4(a, b, c, d));
}

void bounding_rect(const Polygon& poly, int* xmin, int* xmax, int* ymin, int* ymax, int nx,
                   int ny) {
  const PolyPoint* q = poly.pt;
  for (int k = 0; k < 4; ++k) {
    if (!std::isfinite(q[k].x) || !std::isfinite(q[k].y)) {
      *xmin = 0;
      *xmax = -1;
      *ymin = 0;
      *ymax = -1;
      return;
    }
  }
  *xmin = floor_to_int(min4(q[0].x, q[1].x, q[2].x, q[3].x));
  *ymin = floor_to_int(min4(q[0].y, q[1].y, q[2].y, q[3].y));
  *xmax = ceil_to_int(max4(q[0].x, q[1].x, q[2].x, q[3].x)) - 1;
  *ymax = ceil_to_int(max4(q[0].y, q[1].y, q[2].y, q[3].y)) - 1;
  if (*xmin < 0) *xmin = 0;
  if (*ymin < 0) *ymin = 0;
  if (*xmax >= nx) *xmax = nx - 1;
  if (*ymax >= ny) *ymax = ny - 1;
}

int sign(double v) {
  if (v == 0.0) return 0;
  return v > 0.0 ? 1 : -1;
}

int verify_cyclical(const Polygon& poly) {
  const int len = poly.len;
  if (len <= 2) return 1;
  const PolyPoint* p = poly.pt;
  double prev_x = p[len - 1].x - p[len - 2].x;
  double prev_y = p[len - 1].y - p[len - 2].y;
  int ref = 0;
  for (int i = 0; i <= len - 2; ++i) {
    const double dx = p[i + 1].x - p[i].x;
    const double dy = p[i + 1].y - p[i].y;
    const int s = sign(prev_x * dy - prev_y * dx);
    if (ref == 0) {
      ref = s;
    } else if (s != 0 && s != ref) {
      return 0;
    }
    prev_x = dx;
    prev_y = dy;
  }
  return 1;
}

void print_poly(const Polygon* poly) {
  std::printf("Closed Poly of %1d pts: ", poly->len);
  if (poly->len < 0 || poly->len > 100) {
    std::printf("ERROR in print_poly: poly->len=%1d   Exiting routine.\n\n", poly->len);
    return;
  }
  for (int i = 0; i < poly->len; ++i) std::printf("[%5.3f %5.3f] ", poly->pt[i].x, poly->pt[i].y);
  std::printf("\n");
  if (poly->len != 0) {
    const PolyPoint& a = poly->pt[0];
    const PolyPoint& b = poly->pt[poly->len - 1];
    if (a.x != b.x || a.y != b.y) {
      std::printf("ERROR in print_poly: poly->len=%1d   \n\n", poly->len);
      std::printf("ERROR: POLY NOT CLOSED! Exiting routine.\n\n");
    }
  }
}
