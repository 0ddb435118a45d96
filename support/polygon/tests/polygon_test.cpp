// Polygon clipping, areas, pixel bounds, the convexity test and the
// diagnostic print.
#include "support/polygon/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Corners run (x0,y0), (x1,y0), (x1,y1), (x0,y1), which is counter-clockwise with y up when x0 <
// x1 and y0 < y1.
Polygon rect(double x0, double y0, double x1, double y1) {
  return stuff_four(x0, y0, x1, y0, x1, y1, x0, y1);
}

// Pixel (i, j) is the unit square from (i, j) to (i + 1, j + 1), so pixel (2, 3) covers x from 2
// to 3 and y from 3 to 4.
Polygon clip_to_pixel(const Polygon& in, int i, int j) {
  Polygon out;
  clip_polygon(ClipCorner{i, j}, ClipCorner{i + 1, j + 1}, &in, &out);
  return out;
}

TEST(Polygon, StuffFourBuildsAClosedQuad) {
  const Polygon q = stuff_four(1, 2, 3, 4, 5, 6, 7, 8);
  // An assertion rather than an expectation, because the checks of pt[4] below mean something only
  // if the closing copy of the first corner exists.
  ASSERT_EQ(q.len, 5);
  EXPECT_EQ(q.pt[2].x, 5);
  EXPECT_EQ(q.pt[3].y, 8);
  EXPECT_EQ(q.pt[4].x, q.pt[0].x);
  EXPECT_EQ(q.pt[4].y, q.pt[0].y);
  EXPECT_STREQ(integrate_name(), "integrate (library)");
  EXPECT_STREQ(integrate_version(), "1.31");
}

// One clip of a quad against pixel (i, j), with the closed point count and the area that must come
// out.
struct ClipCase {
  const char* name;
  Polygon quad;
  int i, j;
  int len;  // -1: not checked (degenerate clips keep repeated points)
  double area;
};

// An uncut quad gives 6 points, not 5: the closed input already holds its first corner twice, and
// the clip adds its own closing copy. The areas are exact by hand; for the first quad the cross
// products -0.10 + 0.51 + 0.33 - 0.10 make 0.64, and half of that is 0.32.
TEST(Polygon, ClipEdgeCaseTable) {
  const ClipCase cases[] = {
      {"quad inside the square", stuff_four(0.2, 0.2, 0.8, 0.3, 0.7, 0.9, 0.1, 0.6), 0, 0, 6,
       0.32},
      {"square equal to the pixel", rect(2, 3, 3, 4), 2, 3, -1, 1.0},
      {"touches along the right edge", rect(1, 0, 2, 1), 0, 0, -1, 0.0},
      {"touches at a corner", rect(1, 1, 2, 2), 0, 0, -1, 0.0},
      {"wholly outside", rect(3, 3, 4, 4), 0, 0, 0, 0.0},
      {"wholly outside, beside", rect(-2, 0.2, -1, 0.8), 0, 0, 0, 0.0},
      {"corner square, pixel (0,0)", rect(0.5, 0.5, 1.5, 1.5), 0, 0, -1, 0.25},
      {"corner square, pixel (1,0)", rect(0.5, 0.5, 1.5, 1.5), 1, 0, -1, 0.25},
      {"corner square, pixel (0,1)", rect(0.5, 0.5, 1.5, 1.5), 0, 1, -1, 0.25},
      {"corner square, pixel (1,1)", rect(0.5, 0.5, 1.5, 1.5), 1, 1, -1, 0.25},
      {"pixel inside a large quad", rect(-3, -3, 5, 5), 1, 1, -1, 1.0},
      {"diamond around the pixel", stuff_four(0.5, -0.5, 1.5, 0.5, 0.5, 1.5, -0.5, 0.5), 0, 0,
       -1, 1.0},
      {"diamond cut at the right edge", stuff_four(0, 0.5, 1, 0, 2, 0.5, 1, 1), 0, 0, -1, 0.5},
      // Symmetric bow-tie: the two lobes have opposite signs and cancel.
      {"bow-tie inside", stuff_four(0, 0, 1, 1, 1, 0, 0, 1), 0, 0, 6, 0.0},
      // Bow-tie crossing at (1, 0.5): only its left lobe lies in pixel (0, 0).
      {"bow-tie half inside", stuff_four(0, 0, 2, 1, 2, 0, 0, 1), 0, 0, -1, 0.5},
  };
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Polygon out = clip_to_pixel(c.quad, c.i, c.j);
    if (c.len >= 0) {
      EXPECT_EQ(out.len, c.len);
    }
    // An empty result has no closing point, and len - 1 would index before the array.
    if (out.len > 0) {
      EXPECT_EQ(out.pt[out.len - 1].x, out.pt[0].x);
      EXPECT_EQ(out.pt[out.len - 1].y, out.pt[0].y);
    }
    EXPECT_NEAR(area_poly(&out), c.area, 1e-15);
  }
}

TEST(Polygon, AreaOfShortAndOpenLists) {
  Polygon p = rect(0, 0, 2, 3);
  EXPECT_DOUBLE_EQ(area_poly(&p), 6.0);
  // The corners stay in place and only the count shrinks, so a zero here comes from the length and
  // not from the coordinates.
  for (int len : {0, 1, 2}) {
    p.len = len;
    EXPECT_EQ(area_poly(&p), 0.0) << len;
  }
  const PolyPoint tri[3] = {{0, 0}, {4, 0}, {0, 3}};
  EXPECT_DOUBLE_EQ(area_poly1(tri, 3), 6.0);
  EXPECT_EQ(area_poly1(tri, 2), 0.0);
  // Clockwise order gives the same, never negative, area.
  const PolyPoint cw[3] = {{0, 0}, {0, 3}, {4, 0}};
  EXPECT_DOUBLE_EQ(area_poly1(cw, 3), 6.0);
}

TEST(Polygon, SliverAreaIsNotSwampedByLargeCoordinates) {
  // A strip of a few 1e-13 px at pixel (3999, 3000): the area must come
  // out as the strip, not as rounding noise of 4000 * 3000 products (~1e-9).
  const double x = 4000.0;
  // Doubles just below 4000 are about 4.5e-13 apart, so this lands two steps down and the real
  // width is about 9.1e-13, not 1e-12. That is why the expected area is taken from w.
  const double xl = x - 1e-12;
  const double w = x - xl;  // exact
  const Polygon q = rect(xl, 3000.0, x, 3001.0);
  EXPECT_NEAR(area_poly(&q), w, 1e-6 * w);
  // This rectangle runs half a pixel past x = 4000, so the clip itself has to cut at the pixel's
  // right edge and leave the same strip of width w and height 1.
  const Polygon piece = clip_to_pixel(rect(xl, 3000.0, x + 0.5, 3001.0), 3999, 3000);
  EXPECT_NEAR(area_poly(&piece), w, 1e-6 * w);
}

// Seeded random convex quads: rotated, skewed parallelograms of 0.2 to 3 px
// whose corners are then moved a little.
Polygon random_convex_quad(std::mt19937_64& rng) {
  std::uniform_real_distribution<double> u(0.0, 1.0);
  // Draws again until the moved corners still form a convex quad. Rejected draws also advance the
  // generator, so the sequence depends on the seed and on what verify_cyclical accepts.
  for (;;) {
    const double th = 2.0 * M_PI * u(rng);
    const double sx = 0.2 + 2.8 * u(rng);
    const double sy = 0.2 + 2.8 * u(rng);
    const double shear = -0.5 + u(rng);
    // Centres lie between 5 and 8 and no corner is more than about 2.81 from its centre, so
    // coordinates stay above 2. The area sum relies on this, since bounding_rect cuts at the image
    // border and would drop whatever lay below zero.
    const double cx = 5.0 + 3.0 * u(rng);
    const double cy = 5.0 + 3.0 * u(rng);
    const double ux[4] = {-0.5, 0.5, 0.5, -0.5};
    const double uy[4] = {-0.5, -0.5, 0.5, 0.5};
    double x[4], y[4];
    for (int k = 0; k < 4; ++k) {
      // The shear moves x in proportion to uy, and the last term shifts the corner by at most 2.5
      // percent of the side.
      const double px = sx * (ux[k] + shear * uy[k]) + 0.05 * sx * (u(rng) - 0.5);
      const double py = sy * uy[k] + 0.05 * sy * (u(rng) - 0.5);
      x[k] = cx + std::cos(th) * px - std::sin(th) * py;
      y[k] = cy + std::sin(th) * px + std::cos(th) * py;
    }
    const Polygon q = stuff_four(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
    if (verify_cyclical(q)) return q;
  }
}

TEST(Polygon, ClippedAreasOverTheBoundingBoxSumToTheQuadArea) {
  std::mt19937_64 rng(20240611);
  for (int n = 0; n < 2000; ++n) {
    const Polygon q = random_convex_quad(rng);
    int xmin, xmax, ymin, ymax;
    bounding_rect(q, &xmin, &xmax, &ymin, &ymax, 100, 100);
    double sum = 0.0;
    // Both bounds are inclusive. The pixels tile the bounding box without overlap, so a pixel
    // missed by bounding_rect or a wrong clip shows up as a difference in the sum.
    for (int j = ymin; j <= ymax; ++j)
      for (int i = xmin; i <= xmax; ++i) {
        const Polygon piece = clip_to_pixel(q, i, j);
        sum += area_poly(&piece);
      }
    const double expected = area_poly(&q);
    // The tolerance scales with the area, so small quads are held to the same relative precision
    // as large ones.
    ASSERT_NEAR(sum, expected, 1e-10 * expected) << "quad " << n;
  }
}

// The point-after-point clip through the public chain of edges.
Polygon clip_through_chain(const Polygon& in, int i, int j) {
  const ClipCorner lo{i, j};
  const ClipCorner hi{i + 1, j + 1};
  ClipState s;
  // The count and the four has_first flags must be cleared before the first point; a set flag
  // would make an edge use first and last points that were never stored.
  s.cnt = 0;
  for (int e = 0; e < 4; ++e) s.has_first[e] = 0;
  // Points enter at edge 0 and are handed on from edge to edge. closeClip may run only after the
  // last one, as it supplies the crossings between each edge's last and first point.
  for (int k = 0; k < in.len; ++k) clipPoint(in.pt[k], 0, lo, hi, &s);
  closeClip(lo, hi, &s);
  Polygon out;
  // One more than the count leaves room for the closing copy of the first point; a clip with no
  // points stays at length 0.
  out.len = s.cnt > 0 ? s.cnt + 1 : 0;
  for (int k = 0; k < s.cnt; ++k) out.pt[k] = s.out[k];
  if (s.cnt > 0) out.pt[s.cnt] = s.out[0];
  return out;
}

// clip_polygon clips short polygons edge after edge; that must give the very
// points of the chain, bit for bit, for convex and self-intersecting quads.
TEST(Polygon, ClipPolygonMatchesTheChainOfEdgesExactly) {
  std::mt19937_64 rng(31);
  // The range reaches 0.8 beyond the unit pixel on each side, so these corners fall both inside
  // and outside it and often give crossed quads.
  std::uniform_real_distribution<double> u(-0.8, 1.8);
  for (int n = 0; n < 5000; ++n) {
    const Polygon q = (n % 2 == 0) ? random_convex_quad(rng)
                                   : stuff_four(u(rng), u(rng), u(rng), u(rng), u(rng), u(rng),
                                                u(rng), u(rng));
    // Even rounds use pixel (6, 6), which lies among the convex quads centred between 5 and 8; odd
    // rounds use (0, 0), around which the free corners are drawn.
    const int i = (n % 2 == 0) ? 6 : 0;
    const int j = (n % 2 == 0) ? 6 : 0;
    const Polygon a = clip_to_pixel(q, i, j);
    const Polygon b = clip_through_chain(q, i, j);
    // Lengths must agree before the points are compared, as the loop runs over a.len and indexes
    // both polygons.
    ASSERT_EQ(a.len, b.len) << n;
    for (int k = 0; k < a.len; ++k) {
      ASSERT_EQ(a.pt[k].x, b.pt[k].x) << n << " point " << k;
      ASSERT_EQ(a.pt[k].y, b.pt[k].y) << n << " point " << k;
    }
  }
}

// A quad, the image size nx by ny, and the inclusive pixel range expected from it.
struct BoundsCase {
  const char* name;
  Polygon quad;
  int nx, ny;
  int xmin, xmax, ymin, ymax;
};

// The upper bounds are the ceiling less one, so 3.7 gives 3 and 2.0 gives 1, while lower bounds
// are floors. Both are then held to 0 and n - 1: -0.5 floors to -1 and becomes 0, and 12.0 in an
// image of 10 becomes 9.
TEST(Polygon, BoundingRectTable) {
  const BoundsCase cases[] = {
      {"corner on integer lines adds no pixel", rect(-0.5, -0.5, 2.0, 3.0), 10, 10, 0, 1, 0, 2},
      {"interior quad", rect(2.3, 4.1, 3.7, 4.9), 10, 10, 2, 3, 4, 4},
      {"cut at the upper image border", rect(8.5, 8.5, 12.0, 11.0), 10, 10, 8, 9, 8, 9},
      {"huge finite corners clamp to the image", rect(-1e300, -1e300, 1e300, 1e300), 10, 10, 0, 9,
       0, 9},
      {"huge corner beyond int range", rect(2.5, 2.5, 3e9, 3.5), 10, 10, 2, 9, 2, 3},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    int xmin, xmax, ymin, ymax;
    bounding_rect(c.quad, &xmin, &xmax, &ymin, &ymax, c.nx, c.ny);
    EXPECT_EQ(xmin, c.xmin);
    EXPECT_EQ(xmax, c.xmax);
    EXPECT_EQ(ymin, c.ymin);
    EXPECT_EQ(ymax, c.ymax);
  }
}

TEST(Polygon, BoundingRectIsEmptyOutsideTheImageOrForNonFiniteCorners) {
  const Polygon cases[] = {
      rect(11, 2, 12, 3),
      rect(-3, -3, -2, -2),
      stuff_four(1, 1, kNaN, 1, 2, 2, 1, 2),
      stuff_four(1, 1, 2, 1, 2, kInf, 1, 2),
      stuff_four(-kInf, 1, 2, 1, 2, 2, 1, 2),
  };
  for (const Polygon& q : cases) {
    int xmin, xmax, ymin, ymax;
    bounding_rect(q, &xmin, &xmax, &ymin, &ymax, 10, 10);
    // One inverted axis is enough, since nested loops over the inclusive ranges then visit no
    // pixel.
    EXPECT_TRUE(xmin > xmax || ymin > ymax) << q.pt[0].x << " " << q.pt[1].x;
  }
}

TEST(Polygon, FloorAndCeilOfFourValues) {
  EXPECT_EQ(rmin4floor(2.5, -1.5, 3.0, 0.0), -2);
  EXPECT_EQ(rmax4ceil(2.5, -1.5, 3.0, 0.0), 3);
  EXPECT_EQ(rmax4ceil(2.5, -1.5, 3.01, 0.0), 4);
  // Results saturate at the limit on either side, because converting a double outside the range of
  // int is undefined.
  EXPECT_EQ(rmin4floor(1e300, 2e300, 3e300, 4e300), POLYGON_COORD_LIMIT);
  EXPECT_EQ(rmax4ceil(-1e300, -2e300, -3e300, -4e300), -POLYGON_COORD_LIMIT);
  EXPECT_EQ(rmin4floor(-kInf, 0, 0, 0), -POLYGON_COORD_LIMIT);
  // A NaN gives an empty range instead of an undefined conversion.
  EXPECT_GT(rmin4floor(0, kNaN, 0, 0), rmax4ceil(0, kNaN, 0, 0));
}

// The test accepts turns of one sign in either direction and ignores zero turns, which is why
// repeated and collinear vertices pass. The concave quad fails because its cross products mix
// signs: +1 at (2, 0), then -2 at (0.5, 0.5).
TEST(Polygon, VerifyCyclical) {
  EXPECT_EQ(verify_cyclical(rect(0, 0, 1, 1)), 1);
  EXPECT_EQ(verify_cyclical(stuff_four(0, 0, 0, 1, 1, 1, 1, 0)), 1);  // clockwise
  EXPECT_EQ(verify_cyclical(stuff_four(0, 0, 2, 0, 2, 0, 0, 2)), 1);  // repeated vertex
  EXPECT_EQ(verify_cyclical(stuff_four(0, 0, 1, 0, 2, 0, 1, 1)), 1);  // collinear vertex
  EXPECT_EQ(verify_cyclical(stuff_four(0, 0, 1, 1, 1, 0, 0, 1)), 0);  // bow-tie
  EXPECT_EQ(verify_cyclical(stuff_four(0, 0, 2, 0, 0.5, 0.5, 0, 2)), 0);  // concave
  Polygon p = rect(0, 0, 1, 1);
  p.len = 2;
  EXPECT_EQ(verify_cyclical(p), 1);
  EXPECT_EQ(sign(-0.0), 0);
  EXPECT_EQ(sign(3.0), 1);
  // The sign is taken without a tolerance, so even a tiny nonzero value counts.
  EXPECT_EQ(sign(-1e-300), -1);
}

TEST(Polygon, PrintPoly) {
  Polygon p = rect(0, 0, 1, 0.5);
  testing::internal::CaptureStdout();
  print_poly(&p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Closed Poly of 5 pts: [0.000 0.000] [1.000 0.000] [1.000 0.500] [0.000 0.500] "
            "[0.000 0.000] \n");

  p.len = 4;  // last point no longer the first
  testing::internal::CaptureStdout();
  print_poly(&p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Closed Poly of 4 pts: [0.000 0.000] [1.000 0.000] [1.000 0.500] [0.000 0.500] \n"
            "ERROR in print_poly: poly->len=4   \n\nERROR: POLY NOT CLOSED! Exiting routine.\n\n");

  // A count this large is refused before any point is printed, unlike the unclosed polygon above,
  // whose points are listed ahead of the error.
  p.len = 101;
  testing::internal::CaptureStdout();
  print_poly(&p);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Closed Poly of 101 pts: ERROR in print_poly: poly->len=101   Exiting routine.\n\n");
}

// A comb of 100 teeth across the left edge of pixel (0, 0): clipping it
// needs far more points than a Polygon holds.
TEST(Polygon, ClipThatOverflowsTheRecordGivesAnEmptyPolygon) {
  Polygon comb;
  comb.len = POLYGON_MAX_PTS;
  // The last slot is kept for the closing copy of the first point.
  for (int k = 0; k < POLYGON_MAX_PTS - 1; ++k) {
    // Even points lie left of the pixel and odd ones inside, so every step crosses x = 0. Each
    // inside point brings two crossings with it, about three output points for every two given.
    comb.pt[k].x = (k % 2 == 0) ? -0.5 : 0.5;
    comb.pt[k].y = 0.005 + 0.0099 * k;
  }
  comb.pt[POLYGON_MAX_PTS - 1] = comb.pt[0];
  Polygon out;
  out.pt[POLYGON_MAX_PTS - 1] = PolyPoint{-7, -7};
  testing::internal::CaptureStdout();
  clip_polygon(ClipCorner{0, 0}, ClipCorner{1, 1}, &comb, &out);
  const std::string text = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.len, 0);
  EXPECT_NE(text.find("ERROR in clip_polygon: *cnt="), std::string::npos) << text;
  EXPECT_NE(text.find("ERROR values: wMin = [   0,   0]"), std::string::npos) << text;
}

TEST(Polygon, FullWorkingBufferRestartsAndReports) {
  const ClipCorner lo{0, 0};
  const ClipCorner hi{1, 1};
  ClipState s;
  // The buffer starts full, so the next stored point must trigger the report. The point (0.5, 0.5)
  // is inside all four edges and therefore reaches the output; clipPoint then drops the contents
  // and sets the count to 0.
  s.cnt = MAX_WORKING_PTS;
  for (int e = 0; e < 4; ++e) s.has_first[e] = 0;
  testing::internal::CaptureStdout();
  clipPoint(PolyPoint{0.5, 0.5}, 0, lo, hi, &s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR in clipPoint: *cnt=256 Exceeded MAX_WORKING_PTS=256\n"
            "ERROR values: p    = [0.5,0.5]\n"
            "ERROR values: wMin = [   0,   0]\n"
            "ERROR values: wMax = [   1,   1]\n");
  EXPECT_EQ(s.cnt, 0);

  // Closing edge 3 from an outside last point to an inside first point.
  s.cnt = MAX_WORKING_PTS;
  // Only edge 3, the line y = 1, has seen points. Going from (0.5, 1.5) to (0.5, 0.5) crosses it
  // at (0.5, 1), the point named in the message. Unlike clipPoint, closeClip leaves the count at
  // its maximum.
  for (int e = 0; e < 3; ++e) s.has_first[e] = 0;
  s.has_first[3] = 1;
  s.first[3] = PolyPoint{0.5, 0.5};
  s.last[3] = PolyPoint{0.5, 1.5};
  testing::internal::CaptureStdout();
  closeClip(lo, hi, &s);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR in closeClip: *cnt=256 Exceeded MAX_WORKING_PTS=256\n"
            "ERROR values: iPt  = [0.5,1]\n"
            "ERROR values: wMin = [   0,   0]\n"
            "ERROR values: wMax = [   1,   1]\n");
  EXPECT_EQ(s.cnt, MAX_WORKING_PTS);
}

// Edges 0 and 1 are the lower and upper x limits, 2 and 3 the lower and upper y limits, and points
// on a limit count as inside.
TEST(Polygon, EdgeTestsAndIntersections) {
  const ClipCorner lo{1, 2};
  const ClipCorner hi{2, 3};
  EXPECT_EQ(inside(PolyPoint{1.0, 2.5}, 0, lo, hi), 1);  // on the boundary
  EXPECT_EQ(inside(PolyPoint{0.99, 2.5}, 0, lo, hi), 0);
  EXPECT_EQ(inside(PolyPoint{2.01, 2.5}, 1, lo, hi), 0);
  EXPECT_EQ(inside(PolyPoint{1.5, 1.99}, 2, lo, hi), 0);
  EXPECT_EQ(inside(PolyPoint{1.5, 3.0}, 3, lo, hi), 1);
  EXPECT_EQ(cross(PolyPoint{0, 0}, PolyPoint{1.5, 0}, 0, lo, hi), 1);
  // Both points lie left of x = 1, so edge 0 is not crossed however far apart they are in y.
  EXPECT_EQ(cross(PolyPoint{0, 0}, PolyPoint{0.5, 9}, 0, lo, hi), 0);
  // The segment follows y = 2x, so it meets x = 1 at y = 2 and, below, y = 3 at x = 1.5.
  const PolyPoint a = intersect(PolyPoint{0, 0}, PolyPoint{2, 4}, 0, lo, hi);
  EXPECT_DOUBLE_EQ(a.x, 1.0);
  EXPECT_DOUBLE_EQ(a.y, 2.0);
  const PolyPoint b = intersect(PolyPoint{0, 0}, PolyPoint{2, 4}, 3, lo, hi);
  EXPECT_DOUBLE_EQ(b.x, 1.5);
  EXPECT_DOUBLE_EQ(b.y, 3.0);
  const PolyPoint c = intersect(PolyPoint{1.5, 0}, PolyPoint{1.5, 4}, 2, lo, hi);  // vertical
  EXPECT_DOUBLE_EQ(c.x, 1.5);
  EXPECT_DOUBLE_EQ(c.y, 2.0);
}

}  // namespace
