// planetosky's sky ellipses measured against the Jacobian of the WCS
// library's own pixel-to-sky mapping, taken numerically in the test, in
// (RA cos Dec, Dec): rotations 0, 30 and 90 degrees, circular and
// elongated ellipses, both signs of CDELT1, and a CD matrix with skew.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "tests/support/run_program.h"

using skyweave::synth::LinearForm;
using skyweave::testing::run_program;
using skyweave::synth::TempDir;
using namespace srcconv_test;

namespace {

constexpr double kDegToRad = M_PI / 180.0;

// Numerical Jacobian {d(RA cos Dec)/dx, d(RA cos Dec)/dy, dDec/dx, dDec/dy}
// of pix2wcs at (x, y), by central differences.
void numerical_jacobian(WorldCoor* wcs, double x, double y, double j[4]) {
  const double h = 1e-3;
  double ra0, dec0;
  pix2wcs(wcs, x, y, &ra0, &dec0);
  const double c = std::cos(dec0 * kDegToRad);
  double r1, d1, r2, d2;
  pix2wcs(wcs, x + h, y, &r1, &d1);
  pix2wcs(wcs, x - h, y, &r2, &d2);
  j[0] = std::remainder(r1 - r2, 360.0) * c / (2 * h);
  j[2] = (d1 - d2) / (2 * h);
  pix2wcs(wcs, x, y + h, &r1, &d1);
  pix2wcs(wcs, x, y - h, &r2, &d2);
  j[1] = std::remainder(r1 - r2, 360.0) * c / (2 * h);
  j[3] = (d1 - d2) / (2 * h);
}

struct Expected {
  double sigma_ra, sigma_dec, cov;  // [deg], [deg], [deg^2]
};

Expected propagate(const double j[4], const PixelSource& s) {
  const double k = s.dxy * std::fabs(s.dxy);
  const double vx = s.dx * s.dx, vy = s.dy * s.dy;
  const double v1 = j[0] * j[0] * vx + 2 * j[0] * j[1] * k + j[1] * j[1] * vy;
  const double v2 = j[2] * j[2] * vx + 2 * j[2] * j[3] * k + j[3] * j[3] * vy;
  const double c = j[0] * j[2] * vx + (j[0] * j[3] + j[1] * j[2]) * k + j[1] * j[3] * vy;
  return {std::sqrt(v1), std::sqrt(v2), c};
}

// Runs planetosky on `sources` in `frame` and checks every row against the
// numerical Jacobian of `reference` at the source, to `tolerance` relative.
void check_against_jacobian(const TempDir& dir, const std::string& frame,
                            const std::vector<PixelSource>& sources, WorldCoor* reference,
                            const std::string& what, double tolerance = 2e-6) {
  const std::string in = write_pixel_table(dir, "src.tbl", sources);
  const std::string out = dir.file("sky.tbl");
  auto r = run_program("planetosky", {"-r", frame, "-i", in, "-o", out});
  ASSERT_EQ(r.exit_status, 0) << what << "\n" << r.output;
  const TableData t = read_table(out);
  const auto dra = t.values("Delta_RA"), ddec = t.values("Delta_Dec"), drad = t.values("Delta_RAD");
  ASSERT_EQ(dra.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    double j[4];
    numerical_jacobian(reference, sources[i].x, sources[i].y, j);
    const Expected e = propagate(j, sources[i]);
    const double scale = e.sigma_ra * e.sigma_dec;
    SCOPED_TRACE(what + ", row " + std::to_string(i));
    EXPECT_NEAR(dra[i], e.sigma_ra, tolerance * e.sigma_ra);
    EXPECT_NEAR(ddec[i], e.sigma_dec, tolerance * e.sigma_dec);
    EXPECT_NEAR(drad[i] * std::fabs(drad[i]), e.cov, tolerance * scale);
  }
}

// The ellipse is carried through the grid's linear Jacobian, which is the
// local one at the reference pixel; away from it the sky's curvature turns
// the local axes by about (offset in radians) x tan(Dec).
std::vector<PixelSource> at_reference(double dx, double dy, double dxy) {
  return {{1, 100.5, 75.5, dx, dy, dxy}};
}
std::vector<PixelSource> off_reference(double dx, double dy, double dxy) {
  return {{2, 120.25, 60.75, dx, dy, dxy}, {3, 85.0, 90.0, dx, dy, dxy}};
}

struct RotationCase {
  double crota2;
  bool elongated;
  double cdelt1_sign;
};

std::string name_of(const RotationCase& c) {
  return "rotation " + std::to_string(static_cast<int>(c.crota2)) +
         (c.elongated ? ", elongated" : ", circular") +
         (c.cdelt1_sign < 0 ? ", CDELT1 < 0" : ", CDELT1 > 0");
}

}  // namespace

TEST(PlanetoskyJacobian, RotationTableAgreesWithNumericalJacobian) {
  std::vector<RotationCase> cases;
  for (double rot : {0.0, 30.0, 90.0})
    for (bool elongated : {false, true})
      for (double sign : {-1.0, 1.0}) cases.push_back({rot, elongated, sign});
  for (const RotationCase& c : cases) {
    TempDir dir;
    GridValues g;
    g.crota2 = c.crota2;
    g.cdelt1 = c.cdelt1_sign * 1.2 / 3600.0;
    g.cdelt2 = 1.2 / 3600.0;
    const std::string frame = write_grf_table(dir, "grf.tbl", g);
    auto sources = c.elongated ? at_reference(0.30, 0.08, 0.12) : at_reference(0.2, 0.2, 0.0);
    auto reference = grid_wcs(g);
    check_against_jacobian(dir, frame, sources, reference.get(), name_of(c));
  }
}

TEST(PlanetoskyJacobian, CdHeaderWithSkewAgreesWithNumericalJacobian) {
  TempDir dir;
  GridValues g;
  skyweave::synth::FrameDescription f = grid_frame(g, LinearForm::kCd);
  f.cd = std::array<double, 4>{-3.1e-4, 0.4e-4, 0.9e-4, 2.8e-4};
  const std::string frame = dir.file("skew.fits");
  skyweave::synth::write_frame(frame, f);
  auto reference = skyweave::synth::frame_wcs(f);
  check_against_jacobian(dir, frame, at_reference(0.30, 0.08, -0.12), reference.get(),
                         "skewed CD matrix");
}

TEST(PlanetoskyJacobian, AwayFromTheReferencePixelWithinTheCurvatureOfTheSky) {
  // 25 px of 1.2 arcsec at Dec 60: the local axes turn by about 2.5e-4.
  TempDir dir;
  GridValues g;
  g.cdelt1 = -1.2 / 3600.0;
  g.cdelt2 = 1.2 / 3600.0;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  auto reference = grid_wcs(g);
  check_against_jacobian(dir, frame, off_reference(0.30, 0.08, 0.12), reference.get(),
                         "off the reference pixel", 1e-3);
}

TEST(PlanetoskyJacobian, RotationZeroFollowsTheSignOfTheAxes) {
  // x grows toward lower RA when CDELT1 < 0: a positive x-y covariance is a
  // negative RA-Dec covariance.
  TempDir dir;
  GridValues g;
  g.crota2 = 0.0;
  g.cdelt1 = -2.0 / 3600.0;
  g.cdelt2 = 1.0 / 3600.0;
  const std::string frame = write_grf_table(dir, "grf.tbl", g);
  const std::string in = write_pixel_table(dir, "src.tbl", {{1, 100.5, 75.5, 0.3, 0.2, 0.1}});
  const std::string out = dir.file("sky.tbl");
  ASSERT_EQ(run_program("planetosky", {"-r", frame, "-i", in, "-o", out}).exit_status, 0);
  const TableData t = read_table(out);
  EXPECT_NEAR(t.values("Delta_RA")[0], 0.3 * 2.0 / 3600.0, 1e-6 * 0.6 / 3600.0);
  EXPECT_NEAR(t.values("Delta_Dec")[0], 0.2 / 3600.0, 1e-6 * 0.2 / 3600.0);
  EXPECT_NEAR(t.values("Delta_RAD")[0], -0.1 * std::sqrt(2.0) / 3600.0, 1e-6 * 0.1 / 3600.0);
}
