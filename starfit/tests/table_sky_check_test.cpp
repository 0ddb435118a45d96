// The sky check of the point-source table: the uncertainties of a fitted
// source, carried to the sky by the table, against the scatter of the sky
// positions of 1000 noisy realisations of its frame, each solved by linear
// least squares around the truth and mapped by pix2wcs. The elongated PRF
// is turned 30 degrees against a GRF of CROTA2 20 degrees and CDELT1 < 0,
// so the sign of the sky covariance is tested as well as its size.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "pixcore/list_element.h"
#include "starfit/descriptors.h"
#include "starfit/point_source_table.h"
#include "starfit/tests/fitted_source_fixture.h"
#include "synth/seeded_random.h"

namespace {

using namespace starfit;
using Table = MyTableOutputList;

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
constexpr int kRealisations = 1000;

class TableSkyCheck : public starfit_test::FittedSourceTest {
 protected:
  void SetUp() override {
    FittedSourceTest::SetUp();
    skyweave::synth::FrameDescription grf;
    grf.dec = 40.0;  // RA cos Dec differs from RA
    grf.crota2 = 20.0;
    prepare(grf, {50.0});
  }
  void TearDown() override {
    table.reset();
    FittedSourceTest::TearDown();
  }

  // The table's sky columns of the fitted source.
  std::array<double, 3> table_sky_errors() {
    run_with({"GRF_Filename = " + dir.file("grf.fits"), "OutExtractList = " + dir.file("out.tbl")},
             {"-radec"});
    table =
        std::make_unique<Table>(OutExtractLabel, OutputRaDecLabel, RhoMaxLabel, pixcore::kRequired,
                                kOutColumns, OUT_COLUMN_LABEL, OUT_COLUMN_DATATYPE);
    table->Parse();
    pixcore::ListElement<int> max_cell(MaxNumberPSLabel);
    max_cell.set_value(1);
    table->MyAllocate(&max_cell, 1);
    table->SetGRF(geometry->CopyGRF());
    fit.status = 1;
    table->RecordResult(source.get(), fit, 0);
    table->ComputeRA_Dec(RhoMaxLabel);
    const auto& c = table->columns;
    return {c[Table::kDeltaRA].fvalues[0], c[Table::kDeltaDec].fvalues[0],
            c[Table::kDeltaRAD].fvalues[0]};
  }

  std::unique_ptr<Table> table;
};

TEST_F(TableSkyCheck, SkyErrorsMatchTheScatterOfNoisyRealisations) {
  const double x = 32.3, y = 31.8;
  fitted_source(x, y, 500.0);
  // The least-squares solution of a noise image n is M n, M = (D^T D)^-1 D^T.
  const std::vector<std::array<double, 3>> d = design();
  starfit_test::Matrix3 dtd{};
  for (const auto& row : d) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) dtd[r][c] += row[r] * row[c];
    }
  }
  const starfit_test::Matrix3 inv = starfit_test::inverse(dtd);
  WorldCoor* grf = const_cast<WorldCoor*>(geometry->GRF());
  double ra0 = 0, dec0 = 0;
  pix2wcs(grf, x, y, &ra0, &dec0);
  skyweave::synth::SeededRandom random(20261227);
  double su = 0, sv = 0, suu = 0, svv = 0, suv = 0;
  for (int k = 0; k < kRealisations; ++k) {
    std::array<double, 3> dtn{};
    for (const auto& row : d) {
      const double n = kNoiseSigma * random.gaussian();
      for (int r = 0; r < 3; ++r) dtn[r] += row[r] * n;
    }
    const double dx = inv[0][0] * dtn[0] + inv[0][1] * dtn[1] + inv[0][2] * dtn[2];
    const double dy = inv[1][0] * dtn[0] + inv[1][1] * dtn[1] + inv[1][2] * dtn[2];
    double ra = 0, dec = 0;
    pix2wcs(grf, x + dx, y + dy, &ra, &dec);
    const double u = (ra - ra0) * std::cos(dec0 * kDegToRad), v = dec - dec0;
    su += u;
    sv += v;
    suu += u * u;
    svv += v * v;
    suv += u * v;
  }
  const double n = kRealisations;
  const double var_u = (suu - su * su / n) / (n - 1), var_v = (svv - sv * sv / n) / (n - 1);
  const double cov_uv = (suv - su * sv / n) / (n - 1);

  fit.ComputeUncertainties(source.get());
  const std::array<double, 3> sky = table_sky_errors();
  const double table_cov = sky[2] * std::fabs(sky[2]);
  // The turned PRF makes the covariance large enough to judge its sign.
  ASSERT_GT(std::fabs(cov_uv) / std::sqrt(var_u * var_v), 0.2);
  EXPECT_EQ(std::signbit(table_cov), std::signbit(cov_uv));
  EXPECT_NEAR(cov_uv, table_cov, 0.2 * std::fabs(table_cov));
  EXPECT_NEAR(std::sqrt(var_u), sky[0], 0.1 * sky[0]);
  EXPECT_NEAR(std::sqrt(var_v), sky[1], 0.1 * sky[1]);
}

}  // namespace
