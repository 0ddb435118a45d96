// Pixel-overlap integration and distribution: blank rules, sliver overlaps,
// non-finite corners, and flux conservation through a rotation.
#include "support/polygon/overlap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "support/polygon/nanvalue.h"
#include "support/polygon/polygon.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

struct Quad {
  double x[4];
  double y[4];
};

Quad rect(double x0, double y0, double x1, double y1) {
  return Quad{{x0, x1, x1, x0}, {y0, y0, y1, y1}};
}

double integrate(const Quad& q, const std::vector<double>& img, int nx, int ny, double* area) {
  return integrate_quad(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3],
                        img.data(), nx, ny, area);
}

void distribute(const Quad& q, double v, std::vector<double>& out, int nx, int ny) {
  distribute_quad(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], v,
                  out.data(), nx, ny);
}

// 4 x 3 image, value 10*j + i + 1, with blanks at (3,0), (1,1), (2,1), (3,1).
//   row 2:  21  22  23  24
//   row 1:  11 NaN NaN NaN
//   row 0:   1   2   3 NaN
std::vector<double> blank_rule_image() {
  std::vector<double> img(12);
  for (int j = 0; j < 3; ++j)
    for (int i = 0; i < 4; ++i) img[j * 4 + i] = 10.0 * j + i + 1;
  img[3] = img[5] = img[6] = img[7] = kNaN;
  return img;
}

struct BlankCase {
  const char* name;
  Quad quad;
  double result;  // NaN: expect the blank value
  double area;
};

TEST(IntegrateQuad, BlankRuleTable) {
  const double e = 1e-14;  // a corner a hair off the pixel lines
  const BlankCase cases[] = {
      {"the pixel square itself", rect(2, 2, 3, 3), 23.0, 1.0},
      {"2x2 block with one blank", rect(0, 0, 2, 2), 1.0 + 2.0 + 11.0, 3.0},
      {"row ending in a half-covered blank", rect(1.5, 0, 3.5, 1), 0.5 * 2.0 + 3.0, 1.5},
      {"every overlapped pixel blank", rect(1, 1, 4, 2), kNaN, 0.0},
      {"half of a blank pixel", rect(1.25, 1.25, 1.75, 1.75), kNaN, 0.0},
      {"wholly outside the image", rect(5, 0, 6, 1), 0.0, 0.0},
      {"beyond the top of the image", rect(0, 3, 1, 4), 0.0, 0.0},
      // Its bounding box holds the blank (1,1), which it touches only along
      // that pixel's left edge: areas 0.75, 0.5, 0.25 in (0,0), (1,0), (0,1).
      {"touches a blank pixel along its edge", Quad{{0, 2, 1, 1}, {0, 0, 1, 2}},
       0.75 * 1.0 + 0.5 * 2.0 + 0.25 * 11.0, 1.5},
      {"touches a blank pixel at its corner", Quad{{0, 2, 1, 0}, {0, 0, 1, 2}},
       1.0 + 0.5 * 2.0 + 0.5 * 11.0, 2.0},
      {"partly outside the image", rect(-0.5, 2, 0.5, 3.5), 0.5 * 21.0, 0.5},
      {"sliver into blank neighbours ignored", rect(2 - e, -e, 3 + e, 1 + e), 3.0, 1.0},
      {"blank pixel with valid slivers stays blank",
       Quad{{1 - e, 2 + e, 2 + e, 1 - e}, {1 - e, 1 - e, 2 + e, 2 + e}}, kNaN, 0.0},
      {"sliver of a valid pixel alone", rect(1 - e, 1, 1 + e, 2), 0.0, 0.0},
      {"NaN corner", Quad{{0, 1, kNaN, 0}, {0, 0, 1, 1}}, kNaN, 0.0},
      {"infinite corner", Quad{{0, 1, 1, 0}, {0, 0, kInf, 1}}, kNaN, 0.0},
      {"huge finite corner", Quad{{0, 1e300, 1e300, 0}, {2, 2, 3, 3}}, 21.0 + 22.0 + 23.0 + 24.0,
       4.0},
      {"square of +-1e300 around the image", rect(-1e300, -1e300, 1e300, 1e300), 107.0, 8.0},
      {"diamond of +-1e300 around the image", Quad{{-1e300, 0, 1e300, 0}, {0, -1e300, 0, 1e300}},
       107.0, 8.0},
  };
  const std::vector<double> img = blank_rule_image();
  for (const BlankCase& c : cases) {
    SCOPED_TRACE(c.name);
    double area = -1.0;
    const double r = integrate(c.quad, img, 4, 3, &area);
    if (std::isnan(c.result)) {
      EXPECT_TRUE(iznand(r)) << r;
    } else {
      EXPECT_NEAR(r, c.result, 1e-12 * (1.0 + std::fabs(c.result)));
    }
    EXPECT_NEAR(area, c.area, 1e-12);
  }
}

TEST(IntegrateQuad, UncertaintyAndMaskMembers) {
  // 2 x 2: values 1, NaN / 3, 4; uncertainties 0.5 everywhere; masks 1, 2, 4, 8.
  const std::vector<double> img = {1.0, kNaN, 3.0, 4.0};
  const std::vector<double> unc = {0.5, 0.5, 0.5, 0.5};
  const std::int16_t mask[4] = {1, 2, 4, 8};
  // Covers a quarter of each pixel around the centre corner (1, 1) plus the
  // full left column: areas 0.5+0.25 (0,0), 0.25 (1,0), 0.75 (0,1), 0.25 (1,1).
  const Quad q = rect(0, 0, 1.5, 1.5);
  double area, area2, u;
  const double r = integrate_quad_2(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3],
                                    q.y[3], img.data(), unc.data(), 2, 2, &area, &area2, &u);
  EXPECT_NEAR(r, 1.0 * 1.0 + 0.5 * 3.0 + 0.25 * 4.0, 1e-14);
  EXPECT_NEAR(area, 1.0 + 0.5 + 0.25, 1e-14);
  EXPECT_NEAR(area2, 1.0 + 0.25 + 0.0625, 1e-14);
  EXPECT_NEAR(u, std::sqrt((1.0 + 0.25 + 0.0625) * 0.25), 1e-14);

  std::int16_t bits = -1;
  double area3, area23, u3;
  const double r3 = integrate_quad_3(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3],
                                     q.y[3], img.data(), unc.data(), mask, 2, 2, &area3, &area23,
                                     &u3, &bits);
  EXPECT_EQ(r3, r);
  EXPECT_EQ(area3, area);
  EXPECT_EQ(area23, area2);
  EXPECT_EQ(u3, u);
  EXPECT_EQ(bits, 1 | 2 | 4 | 8);  // the blank pixel's bits count too

  // Only the blank pixel overlapped: NaN, its mask bits, zero areas.
  const Quad blank = rect(1.2, 0.2, 1.8, 0.8);
  const double rb = integrate_quad_3(blank.x[0], blank.y[0], blank.x[1], blank.y[1], blank.x[2],
                                     blank.y[2], blank.x[3], blank.y[3], img.data(), unc.data(),
                                     mask, 2, 2, &area3, &area23, &u3, &bits);
  EXPECT_TRUE(iznand(rb));
  EXPECT_EQ(bits, 2);
  EXPECT_EQ(area3, 0.0);
  EXPECT_EQ(area23, 0.0);
  EXPECT_EQ(u3, 0.0);

  // Outside the image: nothing overlapped, no bits.
  const Quad out = rect(3, 3, 4, 4);
  const double ro = integrate_quad_3(out.x[0], out.y[0], out.x[1], out.y[1], out.x[2], out.y[2],
                                     out.x[3], out.y[3], img.data(), unc.data(), mask, 2, 2,
                                     &area3, &area23, &u3, &bits);
  EXPECT_EQ(ro, 0.0);
  EXPECT_EQ(bits, 0);
}

TEST(IntegrateQuad, TwoImagesHaveTheirOwnBlankRule) {
  const std::vector<double> img1 = {kNaN, kNaN, 5.0, 6.0};
  const std::vector<double> img2 = {1.0, 2.0, 3.0, 4.0};
  const Quad q = rect(0, 0, 2, 1);
  double s1, s2, a1, a2;
  integrate_two_quad(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], img1.data(),
                     img2.data(), &s1, &s2, 2, 2, &a1, &a2);
  EXPECT_TRUE(iznand(s1));
  EXPECT_EQ(a1, 0.0);
  EXPECT_DOUBLE_EQ(s2, 3.0);
  EXPECT_DOUBLE_EQ(a2, 2.0);
}

// A frame mapped onto its own grid: every corner lands within 1e-14 px of
// the integer lines. The result must be each pixel's own value (or blank),
// never a neighbour's value leaking through a sliver.
TEST(IntegrateQuad, IdentityMappingWithRoundingJitterKeepsPixelsAndBlanks) {
  const int n = 24;
  std::vector<double> img(n * n);
  for (int k = 0; k < n * n; ++k) img[k] = (k % 7 == 3) ? kNaN : 100.0 + k;
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> jitter(-2e-14, 2e-14);
  std::vector<double> cx((n + 1) * (n + 1)), cy((n + 1) * (n + 1));
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      cx[j * (n + 1) + i] = i + jitter(rng);
      cy[j * (n + 1) + i] = j + jitter(rng);
    }
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const int c = j * (n + 1) + i;
      const int idx[4] = {c, c + 1, c + n + 2, c + n + 1};
      Quad q;
      for (int k = 0; k < 4; ++k) {
        q.x[k] = cx[idx[k]];
        q.y[k] = cy[idx[k]];
      }
      double area;
      const double r = integrate(q, img, n, n, &area);
      const double v = img[j * n + i];
      if (iznand(v)) {
        ASSERT_TRUE(iznand(r)) << i << "," << j << " gave " << r;
        EXPECT_EQ(area, 0.0);
      } else {
        ASSERT_NEAR(r / area, v, 1e-9) << i << "," << j;
        EXPECT_NEAR(area, 1.0, 1e-12);
      }
    }
}

struct Rotation {
  double c, s, cx, cy;  // rotation by the angle about (cx, cy)
  void apply(double x, double y, double* ox, double* oy) const {
    *ox = cx + c * (x - cx) - s * (y - cy);
    *oy = cy + s * (x - cx) + c * (y - cy);
  }
};

// Pull: every output pixel's corners rotated by -30 deg into a constant input
// image that covers them; each output pixel gets the constant with area 1,
// and the total flux is the output area times the constant.
TEST(OverlapFlux, PullThroughA30DegreeRotationConservesFlux) {
  const int nin = 64, nout = 40;
  const double value = 2.5;
  const std::vector<double> img(nin * nin, value);
  const double th = -30.0 * M_PI / 180.0;
  // Output pixel (i, j) sits at input position (i + 12, j + 12) before rotating.
  const Rotation rot{std::cos(th), std::sin(th), 32.0, 32.0};
  double flux = 0.0, total_area = 0.0;
  for (int j = 0; j < nout; ++j)
    for (int i = 0; i < nout; ++i) {
      const double ux[4] = {0, 1, 1, 0}, uy[4] = {0, 0, 1, 1};
      Quad q;
      for (int k = 0; k < 4; ++k) rot.apply(i + 12 + ux[k], j + 12 + uy[k], &q.x[k], &q.y[k]);
      double area;
      const double r = integrate(q, img, nin, nin, &area);
      ASSERT_NEAR(area, 1.0, 1e-12);
      ASSERT_NEAR(r, value, 1e-12);
      flux += r;
      total_area += area;
    }
  EXPECT_NEAR(total_area, nout * nout, 1e-9);
  EXPECT_NEAR(flux, value * nout * nout, 1e-9);
}

// Push: every input pixel of a constant image rotated by 30 deg onto an
// output grid that lies wholly inside the rotated frame: each output pixel
// receives the constant times a coverage of exactly 1, and no flux is lost
// or made.
TEST(OverlapFlux, PushThroughA30DegreeRotationConservesFlux) {
  const int nin = 64, nout = 30;
  const double value = 2.5;
  const double th = 30.0 * M_PI / 180.0;
  // Input (x, y) goes to output (x - 17, y - 17) after rotating about (32, 32).
  const Rotation rot{std::cos(th), std::sin(th), 32.0, 32.0};
  std::vector<double> out(nout * nout, 0.0), cover(nout * nout, 0.0);
  double flux_in_grid = 0.0;
  for (int j = 0; j < nin; ++j)
    for (int i = 0; i < nin; ++i) {
      const double ux[4] = {0, 1, 1, 0}, uy[4] = {0, 0, 1, 1};
      Quad q;
      for (int k = 0; k < 4; ++k) {
        rot.apply(i + ux[k], j + uy[k], &q.x[k], &q.y[k]);
        q.x[k] -= 17.0;
        q.y[k] -= 17.0;
      }
      distribute(q, value, out, nout, nout);
      distribute(q, 1.0, cover, nout, nout);
    }
  for (int k = 0; k < nout * nout; ++k) {
    ASSERT_NEAR(cover[k], 1.0, 1e-12) << k;
    ASSERT_NEAR(out[k], value, 1e-12) << k;
    flux_in_grid += out[k];
  }
  EXPECT_NEAR(flux_in_grid, value * nout * nout, 1e-9);
}

// Seeded random convex and non-convex quads, partly off the grid: the
// distributed unit weights are the exact per-pixel clip areas, and they sum
// to the area of the part of the quad inside the grid.
TEST(DistributeQuad, UnitWeightsAreTheClippedAreas) {
  const int nx = 9, ny = 8;
  std::mt19937_64 rng(99);
  std::uniform_real_distribution<double> u(-1.0, 10.0);
  for (int n = 0; n < 500; ++n) {
    Quad q;
    const double cx = u(rng), cy = u(rng);
    std::uniform_real_distribution<double> d(-2.0, 2.0);
    for (int k = 0; k < 4; ++k) {
      const double ang = (k + 0.3 * d(rng) / 2.0) * M_PI / 2.0;
      const double r = 0.2 + std::fabs(d(rng));
      q.x[k] = cx + r * std::cos(ang);
      q.y[k] = cy + r * std::sin(ang);
    }
    std::vector<double> out(nx * ny, 0.0);
    distribute(q, 1.0, out, nx, ny);
    const Polygon poly =
        stuff_four(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3]);
    double sum = 0.0, inside_area = 0.0;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        Polygon piece;
        clip_polygon(ClipCorner{i, j}, ClipCorner{i + 1, j + 1}, &poly, &piece);
        const double a = area_poly(&piece);
        ASSERT_NEAR(out[j * nx + i], a > OVERLAP_MIN_AREA ? a : 0.0, 1e-12) << n;
        sum += out[j * nx + i];
        inside_area += a;
      }
    ASSERT_NEAR(sum, inside_area, 1e-10 * (1.0 + inside_area)) << n;
  }
}

TEST(DistributeQuad, MembersWriteWhatTheyShould) {
  const int nx = 3, ny = 3;
  const Quad q = rect(0.5, 0.5, 1.5, 1.5);  // a quarter in each of four pixels
  const auto call = [&](auto fn, auto... args) {
    fn(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], args...);
  };
  std::vector<double> a(9, 0.0), b(9, 0.0), c(9, 0.0), d(9, 0.0);
  call(distribute_quad_2, 4.0, 8.0, a.data(), b.data(), nx, ny);
  EXPECT_DOUBLE_EQ(a[0], 1.0);
  EXPECT_DOUBLE_EQ(b[4], 2.0);
  EXPECT_EQ(a[2], 0.0);

  std::vector<double> a2(9, 0.0), b2(9, 0.0);
  call(distribute_two_quad, 4.0, a2.data(), 8.0, b2.data(), nx, ny);
  EXPECT_EQ(a2, a);
  EXPECT_EQ(b2, b);

  std::vector<double> area(9, 0.0), tag(9, -1.0);
  call(distribute_quad_BB, 4.0, 8.0, c.data(), d.data(), nx, ny, area.data(), tag.data(), 7);
  EXPECT_EQ(c, a);
  EXPECT_DOUBLE_EQ(area[1], 0.25);
  EXPECT_EQ(tag[3], 7.0);
  EXPECT_EQ(tag[2], -1.0);

  const double vals[2] = {4.0, 8.0};
  std::vector<double> p0(9, 0.0), p1(9, 0.0), cube(18, 0.0);
  double* planes[2] = {p0.data(), p1.data()};
  call(distribute_quad_n, vals, planes, 2, nx, ny);
  call(distribute_quad_n_1D, vals, cube.data(), 2, nx, ny);
  EXPECT_EQ(p0, a);
  EXPECT_EQ(p1, b);
  EXPECT_EQ(std::vector<double>(cube.begin(), cube.begin() + 9), a);
  EXPECT_EQ(std::vector<double>(cube.begin() + 9, cube.end()), b);
}

TEST(DistributeQuad, AssignmentAndMaskMembers) {
  const int nx = 4, ny = 1;
  std::vector<double> out(4, 0.0);
  unweighted_distribute_quad(0, 0, 2, 0, 2, 1, 0, 1, 5.0, out.data(), nx, ny);
  unweighted_distribute_quad(1.5, 0, 3, 0, 3, 1, 1.5, 1, 9.0, out.data(), nx, ny);
  EXPECT_EQ(out, (std::vector<double>{5.0, 9.0, 9.0, 0.0}));

  std::int16_t m16[4] = {0x0001, 0x0001, 0x0001, 0x0001};
  mask_distribute_quad_short(0.5, 0, 1.5, 0, 1.5, 1, 0.5, 1, 0x0004, m16, nx, ny);
  EXPECT_EQ(m16[0], 0x0005);
  EXPECT_EQ(m16[1], 0x0005);
  EXPECT_EQ(m16[2], 0x0001);

  int m32[4] = {0, 0x10000, 0, 0};
  mask_distribute_quad_int(1, 0, 2, 0, 2, 1, 1, 1, 0x0002, m32, nx, ny);  // pixel 1 only
  EXPECT_EQ(m32[0], 0);
  EXPECT_EQ(m32[1], 0x10002);
  EXPECT_EQ(m32[2], 0);
}

TEST(DistributeQuad, NonFiniteCornersAndSliversWriteNothing) {
  const int nx = 4, ny = 4;
  const double e = 1e-14;
  const Quad cases[] = {
      Quad{{0, 1, kNaN, 0}, {0, 0, 1, 1}},
      Quad{{0, 1, 1, 0}, {0, 0, 1, -kInf}},
      Quad{{kInf, kInf, kInf, kInf}, {0, 0, 1, 1}},
      rect(1 - e, 1, 1 + e, 2),  // a 2e-14 wide strip across a pixel edge
  };
  for (const Quad& q : cases) {
    std::vector<double> out(nx * ny, 0.0);
    distribute(q, 1.0, out, nx, ny);
    std::int16_t m[16] = {};
    mask_distribute_quad_short(q.x[0], q.y[0], q.x[1], q.y[1], q.x[2], q.y[2], q.x[3], q.y[3], 1,
                               m, nx, ny);
    for (int k = 0; k < nx * ny; ++k) {
      EXPECT_EQ(out[k], 0.0) << k;
      EXPECT_EQ(m[k], 0) << k;
    }
  }
}

}  // namespace
