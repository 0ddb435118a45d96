// The edge-integral overlap of the fast path against the general clip, pixel
// by pixel, on random convex quadrilaterals: near-axis-aligned ones (the
// fast path's own domain, at the sizes and offsets of regridding) and
// arbitrarily turned and skewed ones (the formula holds for any convex
// quad), in both orientations and far from the origin.
#include "support/polygon/strip_area.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "support/polygon/overlap_scan.h"
#include "support/polygon/polygon.h"

namespace {

using overlap_detail::convex_pixel_area;

double clipped_area(const Polygon& quad, int i, int j) {
  Polygon piece;
  clip_polygon(ClipCorner{i, j}, ClipCorner{i + 1, j + 1}, &quad, &piece);
  return area_poly(&piece);
}

// A parallelogram-like quad: a turned, scaled, sheared square with its
// corners jittered, placed at (cx, cy); reversed when cw.
Polygon random_quad(std::mt19937_64& rng, double max_turn_deg, double size, double jitter,
                    double cx, double cy, bool cw) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const double t = max_turn_deg * u(rng) * 0.017453292519943295;
  const double sx = size * (1.0 + 0.3 * u(rng)), sy = size * (1.0 + 0.3 * u(rng));
  const double shear = 0.1 * u(rng) * max_turn_deg / 30.0;
  const double ux[4] = {-0.5, 0.5, 0.5, -0.5}, uy[4] = {-0.5, -0.5, 0.5, 0.5};
  double x[4], y[4];
  for (int k = 0; k < 4; ++k) {
    const double px = sx * (ux[k] + shear * uy[k]) + jitter * u(rng);
    const double py = sy * uy[k] + jitter * u(rng);
    x[k] = cx + std::cos(t) * px - std::sin(t) * py;
    y[k] = cy + std::sin(t) * px + std::cos(t) * py;
  }
  if (cw) return stuff_four(x[3], y[3], x[2], y[2], x[1], y[1], x[0], y[0]);
  return stuff_four(x[0], y[0], x[1], y[1], x[2], y[2], x[3], y[3]);
}

struct Family {
  const char* name;
  double max_turn_deg, size, jitter, origin;
  bool needs_near_axis;  // every quad of the family takes the fast path
};

TEST(StripArea, MatchesTheClipOnEveryPixelOfRandomConvexQuads) {
  const Family families[] = {
      {"regridding at scale 1", 3.0, 1.0, 0.02, 100.0, true},
      {"regridding at scale 2", 3.0, 2.0, 0.05, 2000.0, true},
      {"finer output", 10.0, 0.3, 0.01, 50.0, true},
      {"turned and skewed", 180.0, 3.0, 0.3, 4000.0, false},
  };
  std::mt19937_64 rng(87);
  std::uniform_real_distribution<double> frac(0.0, 1.0);
  for (const Family& f : families) {
    long pixels = 0, fast = 0;
    for (int n = 0; n < 20000; ++n) {
      const double cx = f.origin + 10.0 * frac(rng), cy = f.origin + 10.0 * frac(rng);
      const Polygon q = random_quad(rng, f.max_turn_deg, f.size, f.jitter, cx, cy, n % 2 == 1);
      const overlap_detail::ConvexQuad c = overlap_detail::convex_quad(q);
      if (!c.convex) continue;
      if (c.near_axis) ++fast;
      int xmin, xmax, ymin, ymax;
      bounding_rect(q, &xmin, &xmax, &ymin, &ymax, 1 << 20, 1 << 20);
      for (int j = ymin; j <= ymax; ++j) {
        for (int i = xmin; i <= xmax; ++i, ++pixels) {
          const double want = clipped_area(q, i, j);
          ASSERT_NEAR(convex_pixel_area(q, i, j), want, 1e-12)
              << f.name << " quad " << n << " pixel " << i << "," << j;
        }
      }
    }
    EXPECT_GT(pixels, 20000) << f.name;
    if (f.needs_near_axis) {
      EXPECT_GT(fast, 19000) << f.name;
    }
  }
}

TEST(StripArea, EdgesOnPixelLinesAndDegenerateQuads) {
  struct Case {
    const char* name;
    Polygon q;
    int i, j;
    double area;
  };
  const Case cases[] = {
      {"pixel itself", stuff_four(3, 4, 4, 4, 4, 5, 3, 5), 3, 4, 1.0},
      {"neighbour sharing an edge", stuff_four(3, 4, 4, 4, 4, 5, 3, 5), 4, 4, 0.0},
      {"half pixel on a line", stuff_four(3, 4.5, 4, 4.5, 4, 5.5, 3, 5.5), 3, 4, 0.5},
      {"covering rectangle", stuff_four(2.5, 3.5, 5.5, 3.5, 5.5, 6.5, 2.5, 6.5), 3, 4, 1.0},
      {"zero-area quad", stuff_four(3.2, 4.2, 3.8, 4.2, 3.8, 4.2, 3.2, 4.2), 3, 4, 0.0},
      {"diamond in the pixel", stuff_four(3.5, 4, 4, 4.5, 3.5, 5, 3, 4.5), 3, 4, 0.5},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(convex_pixel_area(c.q, c.i, c.j), c.area, 1e-15) << c.name;
    EXPECT_NEAR(convex_pixel_area(c.q, c.i, c.j), clipped_area(c.q, c.i, c.j), 1e-15) << c.name;
  }
}

}  // namespace
