// Overlap of a convex quadrilateral with one pixel without clipping: by
// Green's theorem the area of Q inside the square [i, i+1] x [j, j+1] is the
// absolute value of the sum, over Q's edges, of the integral of
// clamp(y - j, 0, 1) dx along the part of the edge with i <= x <= i+1 (taken
// in the edge's direction). Each edge's integral is closed-form (a trapezoid
// less the parts above the top and below the bottom of the square), so a
// pixel costs four short evaluations and no point lists. Internal to
// support/polygon (the pixel loop in overlap_scan.h and its tests).
#pragma once

#include "support/polygon/polygon.h"

namespace overlap_detail {

// Mean over a segment of max(u, 0), u linear from ua to ub: the whole mean
// when both ends are at or above 0, the triangle of the positive end when
// they straddle 0, else 0.
inline double positive_mean(double ua, double ub) {
  if (ua >= 0.0 && ub >= 0.0) return 0.5 * (ua + ub);
  if (ua <= 0.0 && ub <= 0.0) return 0.0;
  const double p = ua > 0.0 ? ua : ub;
  const double n = ua > 0.0 ? -ub : -ua;
  return 0.5 * p * p / (p + n);
}

// One edge of the quad, left end first, in coordinates relative to an
// integer origin (so that they and the pixel offsets are exact).
struct StripEdge {
  double xl, yl, xr, yr;  // left and right end
  double slope;           // dy/dx
  double sign;            // +1 when the edge runs to the right, -1 to the left
};

// The non-vertical edges of a quad relative to the origin (i0, j0).
struct StripQuad {
  int i0, j0;
  int n;
  StripEdge e[4];
};

// The quad's first four points, in order around it, relative to (i0, j0).
inline StripQuad strip_quad(const Polygon& q, int i0, int j0) {
  StripQuad s{i0, j0, 0, {}};
  for (int k = 0; k < 4; ++k) {
    const PolyPoint& p1 = q.pt[k];
    const PolyPoint& p2 = q.pt[(k + 1) & 3];
    if (p1.x == p2.x) continue;  // a vertical edge adds nothing
    const bool forward = p1.x < p2.x;
    const PolyPoint& l = forward ? p1 : p2;
    const PolyPoint& r = forward ? p2 : p1;
    StripEdge& e = s.e[s.n++];
    e.xl = l.x - i0;
    e.yl = l.y - j0;
    e.xr = r.x - i0;
    e.yr = r.y - j0;
    e.slope = (e.yr - e.yl) / (e.xr - e.xl);
    e.sign = forward ? 1.0 : -1.0;
  }
  return s;
}

// Overlap area of the quad with pixel (i, j). Exact for a convex quad (any
// orientation), up to rounding of order 1e-16 px^2.
inline double strip_pixel_area(const StripQuad& s, int i, int j) {
  const double x0 = i - s.i0, x1 = x0 + 1.0, y0 = j - s.j0, y1 = y0 + 1.0;
  double sum = 0.0;
  for (int k = 0; k < s.n; ++k) {
    const StripEdge& e = s.e[k];
    if (e.xl >= x1 || e.xr <= x0) continue;
    const double a = e.xl > x0 ? e.xl : x0, b = e.xr < x1 ? e.xr : x1;
    const double ya = a == e.xl ? e.yl : e.yl + e.slope * (a - e.xl);
    const double yb = b == e.xr ? e.yr : e.yl + e.slope * (b - e.xl);
    sum += e.sign * (b - a) * (positive_mean(ya - y0, yb - y0) - positive_mean(ya - y1, yb - y1));
  }
  return sum < 0.0 ? -sum : sum;
}

// The same for one pixel on its own.
inline double convex_pixel_area(const Polygon& q, int i, int j) {
  return strip_pixel_area(strip_quad(q, i, j), i, j);
}

}  // namespace overlap_detail
