// The one pixel loop under a quadrilateral that both the integrate and the
// distribute families run (internal to support/polygon; the benchmark uses
// it to count clips). Every pixel of the quad's bounding box gets its exact
// overlap area; the visitor sees only those above OVERLAP_MIN_AREA.
//
// For a strictly convex quad two shortcuts avoid most clips: a pixel whose
// four corners all lie strictly outside one edge's half-plane does not
// overlap (area 0), and a pixel whose four corners all lie inside every
// half-plane is covered (area 1). Both decisions are exact up to rounding of
// order 1e-13 px^2, far below OVERLAP_MIN_AREA; every other pixel (and every
// pixel of a non-convex or self-intersecting quad) is clipped.
//
// A convex quad whose edges all run within kNearAxisSlope of an axis (the
// common case of regridding between grids of similar orientation) takes its
// partial pixels' areas from the edge integrals of strip_area.h instead of
// the clip; every other quad keeps the clip.
#pragma once

#include <cmath>
#include <cstddef>
#include <utility>

#include "support/polygon/overlap.h"
#include "support/polygon/polygon.h"
#include "support/polygon/strip_area.h"

namespace overlap_detail {

// Largest |minor/major| component ratio of an edge on the fast path
// (about 27 degrees off an axis).
inline constexpr double kNearAxisSlope = 0.5;

// Half-plane tests of a strictly convex quad, oriented so that the inside
// gives >= 0. For pixel (i, j) edge k's value at the pixel's lower-left
// corner is s*(ex*(j-cy) - ey*(i-cx)); over the pixel's four corners it
// ranges from that plus lo to that plus hi.
struct ConvexQuad {
  bool convex;
  bool near_axis;  // convex, and every edge within kNearAxisSlope of an axis
  double ex[4], ey[4], cx[4], cy[4], lo[4], hi[4];
};

// min(v, 0) and max(v, 0), written out so that they inline (0 for a NaN).
inline double neg_part(double v) { return v < 0.0 ? v : 0.0; }
inline double pos_part(double v) { return v > 0.0 ? v : 0.0; }

inline ConvexQuad convex_quad(const Polygon& q) {
  ConvexQuad c{};
  double turn[4];
  for (int k = 0; k < 4; ++k) {
    c.cx[k] = q.pt[k].x;
    c.cy[k] = q.pt[k].y;
    c.ex[k] = q.pt[k + 1].x - q.pt[k].x;
    c.ey[k] = q.pt[k + 1].y - q.pt[k].y;
  }
  for (int k = 0; k < 4; ++k) {
    const int p = (k + 3) % 4;
    turn[k] = c.ex[p] * c.ey[k] - c.ey[p] * c.ex[k];
  }
  const bool ccw = turn[0] > 0 && turn[1] > 0 && turn[2] > 0 && turn[3] > 0;
  const bool cw = turn[0] < 0 && turn[1] < 0 && turn[2] < 0 && turn[3] < 0;
  c.convex = ccw || cw;
  if (!c.convex) return c;
  const double s = ccw ? 1.0 : -1.0;
  for (int k = 0; k < 4; ++k) {
    c.ex[k] *= s;
    c.ey[k] *= s;
    // Offsets over the corners: +ex when moving up one, -ey when moving right one.
    c.lo[k] = neg_part(c.ex[k]) + neg_part(-c.ey[k]);
    c.hi[k] = pos_part(c.ex[k]) + pos_part(-c.ey[k]);
  }
  c.near_axis = true;
  for (int k = 0; k < 4; ++k) {
    const double ax = std::fabs(c.ex[k]), ay = std::fabs(c.ey[k]);
    const double minor = ax < ay ? ax : ay, major = ax < ay ? ay : ax;
    if (!(minor <= kNearAxisSlope * major)) c.near_axis = false;
  }
  return c;
}

enum class PixelCover { kOutside, kInside, kPartial };

inline PixelCover classify_pixel(const ConvexQuad& c, int i, int j) {
  bool all_inside = true;
  for (int k = 0; k < 4; ++k) {
    const double base = c.ex[k] * (j - c.cy[k]) - c.ey[k] * (i - c.cx[k]);
    // Written so that a NaN (overflow at absurd coordinates) decides
    // neither shortcut: such a pixel is clipped.
    if (base + c.hi[k] < 0.0) return PixelCover::kOutside;
    if (!(base + c.lo[k] >= 0.0)) all_inside = false;
  }
  return all_inside ? PixelCover::kInside : PixelCover::kPartial;
}

inline bool quad_is_finite(const Polygon& q) {
  for (int k = 0; k < 4; ++k)
    if (!std::isfinite(q.pt[k].x) || !std::isfinite(q.pt[k].y)) return false;
  return true;
}

// Calls visit(index, a) for every pixel of the nx x ny image whose overlap
// area a with quad exceeds OVERLAP_MIN_AREA, rows from the bottom, columns
// left to right, passing over (without clipping) every pixel for which
// skip(index) is true. A quad with a non-finite corner visits nothing.
// Returns the number of partial pixels it measured (clipped, or by the
// edge integrals on the fast path).
template <class Skip, class Visit>
long overlap_scan_unless(const Polygon& quad, int nx, int ny, Skip&& skip, Visit&& visit) {
  if (!quad_is_finite(quad)) return 0;
  int xmin, xmax, ymin, ymax;
  bounding_rect(quad, &xmin, &xmax, &ymin, &ymax, nx, ny);
  if (xmin > xmax || ymin > ymax) return 0;
  const ConvexQuad cq = convex_quad(quad);
  const StripQuad strips = cq.near_axis ? strip_quad(quad, xmin, ymin) : StripQuad{};
  // Under a quad of about one pixel nearly every pixel of a 2 x 2 box is
  // partial, so the edge integrals are cheaper than classifying first.
  const bool classify = cq.convex && !(cq.near_axis && xmax - xmin < 2 && ymax - ymin < 2);
  long clips = 0;
  for (int j = ymin; j <= ymax; ++j) {
    const std::size_t row = static_cast<std::size_t>(j) * static_cast<std::size_t>(nx);
    for (int i = xmin; i <= xmax; ++i) {
      if (skip(row + static_cast<std::size_t>(i))) continue;
      double a = 1.0;
      const PixelCover cover = classify ? classify_pixel(cq, i, j) : PixelCover::kPartial;
      if (cover == PixelCover::kOutside) continue;
      if (cover == PixelCover::kPartial && cq.near_axis) {
        a = strip_pixel_area(strips, i, j);
        ++clips;
      } else if (cover == PixelCover::kPartial) {
        Polygon piece;
        clip_polygon(ClipCorner{i, j}, ClipCorner{i + 1, j + 1}, &quad, &piece);
        a = area_poly(&piece);
        ++clips;
      }
      if (a > OVERLAP_MIN_AREA) visit(row + static_cast<std::size_t>(i), a);
    }
  }
  return clips;
}

// overlap_scan: the same over every pixel.
template <class Visit>
long overlap_scan(const Polygon& quad, int nx, int ny, Visit&& visit) {
  return overlap_scan_unless(quad, nx, ny, [](std::size_t) { return false; },
                             std::forward<Visit>(visit));
}

}  // namespace overlap_detail
