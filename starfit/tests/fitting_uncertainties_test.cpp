// The uncertainties of a fitted source against the inverse of a Fisher
// matrix built by numerical differences of the model images in the GRF
// position, on frames with larger pixels turned against the GRF and an
// elongated PRF (so the position covariance is far from 0), and the
// small-flux and short-chain cases.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "starfit/descriptors.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fitted_source_fixture.h"
#include "starfit/tests/starfit_test_support.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"

namespace {

using namespace starfit;
using starfit_test::Matrix3;

class Uncertainties : public starfit_test::FittedSourceTest {
 protected:
  void SetUp() override {
    FittedSourceTest::SetUp();
    // One frame turned by 30 degrees, one not.
    prepare(skyweave::synth::FrameDescription{}, {30.0, 0.0});
  }
};

TEST_F(Uncertainties, MatchTheInverseFisherMatrixInGrfPixels) {
  fitted_source(32.3, 31.8, 500.0);
  const Matrix3 cov = bound();
  // The turned elongated PRF correlates x and y: the sign matters.
  ASSERT_GT(std::fabs(cov[0][1]) / std::sqrt(cov[0][0] * cov[1][1]), 0.1);
  fit.ComputeUncertainties(source.get());
  // Within the difference between the half-pixel Jacobian and the bound's
  // finer steps: far tighter than a per-sample scale or a flipped sign.
  EXPECT_NEAR(source->previous_position.x, std::sqrt(cov[0][0]), 0.01 * std::sqrt(cov[0][0]));
  EXPECT_NEAR(source->previous_position.y, std::sqrt(cov[1][1]), 0.01 * std::sqrt(cov[1][1]));
  EXPECT_NEAR(source->previous_flux, std::sqrt(cov[2][2]), 0.01 * std::sqrt(cov[2][2]));
  const double cross = source->cross_uncertainty;
  EXPECT_NEAR(cross * std::fabs(cross), cov[0][1], 0.02 * std::fabs(cov[0][1]));
}

TEST_F(Uncertainties, ASmallOrNegativeFluxHasNoPositionUncertainty) {
  struct Case {
    double flux, flux_after, delta_flux;
  };
  for (const Case& c : {Case{1e-11, 1e-11, 0.0}, Case{0.0, 0.0, 0.0}, Case{-5.0, 5.0, -5.0}}) {
    SCOPED_TRACE(c.flux);
    fitted_source(32.3, 31.8, c.flux);
    fit.ComputeUncertainties(source.get());
    EXPECT_EQ(source->flux, c.flux_after);
    EXPECT_EQ(source->previous_flux, c.delta_flux);
    EXPECT_EQ(source->previous_position.x, 0.0);
    EXPECT_EQ(source->previous_position.y, 0.0);
    EXPECT_EQ(source->cross_uncertainty, 0.0);
  }
}

TEST_F(Uncertainties, AChainShorterThanTheFitEndsTheRun) {
  fitted_source(32.3, 31.8, 500.0);
  fit.N = 2;
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        fit.ComputeUncertainties(source.get());
        std::exit(0);
      },
      ::testing::ExitedWithCode(1),
      starfit_test::fatal_pattern("not all of the point sources are passed for error estimation",
                                  1));
}

}  // namespace
