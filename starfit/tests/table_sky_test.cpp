// The point-source table's sky columns: RA and Dec through the GRF's
// record, and the pixel uncertainty ellipse carried to the sky, against
// J Sigma J^T with J taken numerically from pix2wcs, and against
// planetosky's conversion of the same sources.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "frames/common/tests/source_fixture.h"
#include "starfit/descriptors.h"
#include "starfit/tests/table_fixture.h"
#include "tests/support/run_program.h"

namespace {

using namespace starfit;
using starfit_test::FitValues;
using starfit_test::SourceValues;
using Table = MyTableOutputList;

constexpr double kPi = 3.14159265358979323846;

// Angles are in degrees. dra is measured along RA cos Dec, and drad is the signed root of the sky
// covariance, the same form as the pixel sxy.
struct SkyValues {
  double ra = 0, dec = 0, dra = 0, ddec = 0, drad = 0;
};

// The sky ellipse of a pixel ellipse at (x, y) with J from central
// differences of pix2wcs in (RA cos Dec, Dec).
SkyValues expected_sky(const WorldCoor* wcs, double x, double y, double sx, double sy,
                       double sxy) {
  SkyValues v;
  pix2wcs(const_cast<WorldCoor*>(wcs), x, y, &v.ra, &v.dec);
  // A step of 0.01 pixel each way gives a difference over 0.02 pixel. The cosine turns an RA
  // difference into a distance on the sky.
  const double h = 0.01, cosd = std::cos(v.dec * kPi / 180.0);
  // Row by row: j[0] and j[1] are the RA cos Dec slopes along x and y, j[2] and j[3] the Dec
  // slopes. The RA difference is not folded at 0/360, so the point must lie away from that
  // meridian.
  double j[4];
  for (int axis = 0; axis < 2; ++axis) {
    double ra1, dec1, ra2, dec2;
    pix2wcs(const_cast<WorldCoor*>(wcs), x + (axis == 0 ? h : 0), y + (axis == 1 ? h : 0), &ra1, &dec1);
    pix2wcs(const_cast<WorldCoor*>(wcs), x - (axis == 0 ? h : 0), y - (axis == 1 ? h : 0), &ra2, &dec2);
    j[axis] = (ra1 - ra2) * cosd / (2 * h);
    j[2 + axis] = (dec1 - dec2) / (2 * h);
  }
  // Undoes the signed root: 0.0707107 gives a covariance of +0.005, and -0.08 gives -0.0064.
  const double q = sxy * std::fabs(sxy);
  const double s[2][2] = {{sx * sx, q}, {q, sy * sy}};
  double a[2][2] = {};
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < 2; ++c) {
      for (int k = 0; k < 2; ++k) {
        // Sums J S J^T element by element, with j[2 * r + k] as row r and column k of J.
        for (int l = 0; l < 2; ++l) a[r][c] += j[2 * r + k] * s[k][l] * j[2 * c + l];
      }
    }
  }
  v.dra = std::sqrt(a[0][0]);
  v.ddec = std::sqrt(a[1][1]);
  // The root is taken of the magnitude and the sign put back, since a covariance may be negative.
  v.drad = std::copysign(std::sqrt(std::fabs(a[0][1])), a[0][1]);
  return v;
}

// One grid orientation: a turn in degrees and the direction of the x axis, where -1 makes RA grow
// towards smaller x.
struct GridCase {
  double crota2;
  double cdelt1_sign;
};

// One pixel error ellipse, with sxy the signed root of its covariance.
struct ErrorCase {
  const char* what;
  float sx, sy, sxy;
};

// Both x directions are paired with no turn, an oblique turn and a right angle. Mirroring flips
// the sign of the sky covariance, and the turn of 90 degrees swaps the roles of the axes.
const std::vector<GridCase> kGrids = {{0, -1}, {0, 1}, {30, -1}, {30, 1}, {90, -1}, {90, 1}};
// The correlations stay small: 0.005 / (0.2 * 0.1) is 0.25 and -0.0064 / (0.1 * 0.3) is about
// -0.21. The limit of 0.9 that a later test checks therefore plays no part in the comparisons made
// with these cases.
const std::vector<ErrorCase> kErrors = {{"circular", 0.1f, 0.1f, 0.0f},
                                        {"correlated", 0.2f, 0.1f, 0.0707107f},
                                        {"anticorrelated", 0.1f, 0.3f, -0.08f},
                                        {"uncorrelated, unequal", 0.2f, 0.1f, 0.0f}};

// Square pixels of 1.2 arcseconds, written in degrees. The fields not set here keep the defaults
// of GridValues, and the tests read the reference pixel from there.
srcconv_test::GridValues grid_of(const GridCase& g) {
  srcconv_test::GridValues v;
  v.crota2 = g.crota2;
  v.cdelt1 = g.cdelt1_sign * 1.2 / 3600.0;
  v.cdelt2 = 1.2 / 3600.0;
  return v;
}

class TableSky : public starfit_test::TableTest {
 protected:
  // A table with the sky columns on `grid`, one fitted row per error case
  // at (x, y), and the sky columns computed.
  void record(const srcconv_test::GridValues& grid, const std::vector<ErrorCase>& errors,
              double x, double y) {
    const skyweave::synth::FrameDescription frame =
        srcconv_test::grid_frame(grid, skyweave::synth::LinearForm::kCdeltCrota);
    // Room for one detection per error case, each of a single source.
    make_table({"-radec"}, static_cast<int>(errors.size()), 1, &frame);
    set_fit(FitValues{1, 1, 10, 20, 1.0});
    for (const ErrorCase& e : errors) {
      // Each call records a chain of one source, so row k of the table belongs to errors[k].
      table->RecordResult(chain({{1, x, y, e.sx, e.sy, e.sxy, 100.0, 5.0}}), fit, 0);
    }
    table->ComputeRA_Dec(RhoMaxLabel);
  }
  // Positions are read from double cells and uncertainties from float cells. That is why the tests
  // hold positions to 1e-10 degrees but errors only to a relative 1e-6.
  SkyValues row(int r) const {
    const auto& c = table->columns;
    return SkyValues{c[Table::kRA].dvalues[r], c[Table::kDec].dvalues[r],
                     c[Table::kDeltaRA].fvalues[r], c[Table::kDeltaDec].fvalues[r],
                     c[Table::kDeltaRAD].fvalues[r]};
  }
};

TEST_F(TableSky, PositionsAndEllipsesMatchTheNumericalJacobian) {
  for (const GridCase& g : kGrids) {
    SCOPED_TRACE("CROTA2 " + std::to_string(g.crota2) + " CDELT1 sign " + std::to_string(g.cdelt1_sign));
    const srcconv_test::GridValues grid = grid_of(g);
    record(grid, kErrors, grid.crpix1, grid.crpix2);
    for (size_t k = 0; k < kErrors.size(); ++k) {
      SCOPED_TRACE(kErrors[k].what);
      const ErrorCase& e = kErrors[k];
      // The expectation uses the table's own GRF record, so the comparison judges the conversion
      // of the ellipse and not how the record was set up.
      const SkyValues want = expected_sky(table->GRF(), grid.crpix1, grid.crpix2, e.sx, e.sy, e.sxy);
      const SkyValues got = row(static_cast<int>(k));
      EXPECT_NEAR(got.ra, want.ra, 1e-10);
      EXPECT_NEAR(got.dec, want.dec, 1e-10);
      EXPECT_NEAR(got.dra, want.dra, 1e-6 * want.dra);
      EXPECT_NEAR(got.ddec, want.ddec, 1e-6 * want.ddec);
      // The covariance, since its signed root magnifies rounding near 0.
      EXPECT_NEAR(got.drad * std::fabs(got.drad), want.drad * std::fabs(want.drad),
                  1e-6 * want.dra * want.ddec);
    }
    // Each grid needs a new table and an empty echo. Ending on SetUp leaves the fixture ready for
    // the framework's own TearDown.
    TearDown();
    SetUp();
  }
}

TEST_F(TableSky, PositionsAwayFromTheReferencePixelArePix2wcsOfTheRow) {
  const srcconv_test::GridValues grid = grid_of({30, -1});
  record(grid, {kErrors[0]}, 17.25, 140.75);
  double ra = 0, dec = 0;
  // The row's position goes to pix2wcs unshifted, because table positions already count pixels as
  // libwcs does.
  pix2wcs(const_cast<WorldCoor*>(table->GRF()), 17.25, 140.75, &ra, &dec);
  EXPECT_NEAR(row(0).ra, ra, 1e-10);
  EXPECT_NEAR(row(0).dec, dec, 1e-10);
}

// 0.1 px on both axes with covariance +0.005 px^2, 1.2" pixels turned by
// 30 degrees: (0.144", 0.090", -0.0036 arcsec^2).
TEST_F(TableSky, TheWorkedExampleOfACorrelatedEllipse) {
  // With a turn of 30 degrees, the sky offsets in arcseconds are u = -1.039 dx - 0.6 dy and v =
  // -0.6 dx + 1.039 dy. The variances are 0.0144 + 0.00624 = 0.0206 and 0.0144 - 0.00624 = 0.0082,
  // whose roots are 0.1437 and 0.0904. The covariance is (0.36 - 1.08) * 0.005 = -0.0036.
  const srcconv_test::GridValues grid = grid_of({30, -1});
  record(grid, {{"example", 0.1f, 0.1f, static_cast<float>(std::sqrt(0.005))}}, grid.crpix1,
         grid.crpix2);
  const SkyValues got = row(0);
  EXPECT_NEAR(got.dra * 3600, 0.1437, 0.0005);
  EXPECT_NEAR(got.ddec * 3600, 0.0904, 0.0005);
  // The covariance is a product of two angles, so it takes the factor 3600 twice.
  EXPECT_NEAR(got.drad * std::fabs(got.drad) * 3600 * 3600, -0.0036, 0.00002);
}

TEST_F(TableSky, ClippedCorrelationZeroUncertaintiesAndFailedRows) {
  const srcconv_test::GridValues grid = grid_of({0, -1});
  // 0.0099 is 0.99 * 0.1 * 0.1. One zero uncertainty is enough to fill the three error columns, as
  // the last case still has 0.1 in x.
  record(grid,
         {{"rho 0.99", 0.1f, 0.1f, static_cast<float>(std::sqrt(0.0099))},
          {"no uncertainty", 0.0f, 0.0f, 0.0f},
          {"no y uncertainty", 0.1f, 0.0f, 0.0f}},
         grid.crpix1, grid.crpix2);
  const SkyValues clipped = row(0);
  // The pixel correlation of +0.99 is held to 0.9, and its sign turns because this grid runs RA
  // against x and Dec along y.
  EXPECT_NEAR(clipped.drad * std::fabs(clipped.drad) / (clipped.dra * clipped.ddec), -0.9, 1e-6);
  for (int r : {1, 2}) {
    EXPECT_EQ(row(r).dra, -9.99f);
    EXPECT_EQ(row(r).ddec, -9.99f);
    EXPECT_EQ(row(r).drad, -9.99f);
  }
  TearDown();
  SetUp();
  const skyweave::synth::FrameDescription frame =
      srcconv_test::grid_frame(grid, skyweave::synth::LinearForm::kCdeltCrota);
  make_table({"-radec"}, 1, 1, &frame);
  // Status -2 is a failed fit: the row keeps its sky position, while its errors are filled with
  // -9.99.
  set_fit(FitValues{1, -2});
  table->RecordResult(chain({{9, 40.5, 60.5}}), fit);
  table->ComputeRA_Dec(RhoMaxLabel);
  double ra = 0, dec = 0;
  pix2wcs(const_cast<WorldCoor*>(table->GRF()), 40.5, 60.5, &ra, &dec);
  EXPECT_NEAR(row(0).ra, ra, 1e-10);
  EXPECT_NEAR(row(0).dec, dec, 1e-10);
  EXPECT_EQ(row(0).dra, -9.99f);
  EXPECT_EQ(row(0).drad, -9.99f);
}

// Perfectly correlated pixel errors along a direction the grid maps onto
// Dec alone: delta_RA is 0, and delta_RAD 0 rather than 0 / 0.
TEST_F(TableSky, AZeroSkyErrorLeavesNoCorrelation) {
  skyweave::synth::FrameDescription frame;
  const double s = 1.2 / 3600.0;
  // RA follows s * (dx - dy) and Dec follows s * dy. The signed root 0.1 means a covariance of
  // 0.01, equal to sx * sy, so dx and dy always move together. The RA variance is then s^2 * (0.01
  // + 0.01 - 0.02) = 0.
  frame.cd = std::array<double, 4>{s, -s, 0.0, s};
  make_table({"-radec"}, 1, 1, &frame);
  set_fit(FitValues{1, 1, 10, 20, 1.0});
  table->RecordResult(chain({{1, 32.5, 32.5, 0.1, 0.1, 0.1, 100.0, 5.0}}), fit, 0);
  table->ComputeRA_Dec(RhoMaxLabel);
  EXPECT_EQ(row(0).dra, 0.0);
  EXPECT_GT(row(0).ddec, 0.0);
  EXPECT_EQ(row(0).drad, 0.0);
}

// One program's sky errors equal the other's: the same sources through
// planetosky, on the same grid.
TEST_F(TableSky, EllipsesEqualPlanetoskys) {
  for (const GridCase& g : kGrids) {
    SCOPED_TRACE("CROTA2 " + std::to_string(g.crota2) + " CDELT1 sign " + std::to_string(g.cdelt1_sign));
    const srcconv_test::GridValues grid = grid_of(g);
    // Off the reference pixel, so that both programs have to evaluate the mapping at the source
    // itself.
    const double x = grid.crpix1 + 12.5, y = grid.crpix2 - 7.25;
    record(grid, kErrors, x, y);
    std::vector<srcconv_test::PixelSource> sources;
    for (size_t k = 0; k < kErrors.size(); ++k) {
      sources.push_back({static_cast<int>(k + 1), x, y, kErrors[k].sx, kErrors[k].sy, kErrors[k].sxy});
    }
    const std::string in = srcconv_test::write_pixel_table(dir, "pixels.tbl", sources);
    const std::string frame = srcconv_test::write_grid_frame(dir, "grid.fits", grid,
                                                             skyweave::synth::LinearForm::kCdeltCrota);
    const std::string out = dir.file("sky.tbl");
    // Both programs must see the same grid: record builds its frame from `grid` in the same linear
    // form as the file handed to planetosky.
    ASSERT_EQ(skyweave::testing::run_program("planetosky", {"-r", frame, "-i", in, "-o", out}).exit_status, 0);
    const srcconv_test::TableData sky = srcconv_test::read_table(out);
    const std::vector<double> dra = sky.values("Delta_RA"), ddec = sky.values("Delta_Dec"),
                              drad = sky.values("Delta_RAD");
    // Rows are matched by position and not by id, so the count has to agree before anything is
    // indexed.
    ASSERT_EQ(dra.size(), kErrors.size());
    for (size_t k = 0; k < kErrors.size(); ++k) {
      SCOPED_TRACE(kErrors[k].what);
      const SkyValues got = row(static_cast<int>(k));
      // planetosky's values come back through its text table and are held to 1e-5, looser than the
      // 1e-6 used against the numerical Jacobian.
      EXPECT_NEAR(got.dra, dra[k], 1e-5 * dra[k]);
      EXPECT_NEAR(got.ddec, ddec[k], 1e-5 * ddec[k]);
      EXPECT_NEAR(got.drad * std::fabs(got.drad), drad[k] * std::fabs(drad[k]), 1e-5 * dra[k] * ddec[k]);
    }
    TearDown();
    SetUp();
  }
}

}  // namespace
