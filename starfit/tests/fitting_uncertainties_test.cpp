// The uncertainties of a fitted source against the inverse of a Fisher
// matrix built here by numerical differences of the model images in the
// GRF position, on frames with larger pixels turned against the GRF and an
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

#include "starfit/common/twoplane_transformation.h"
#include "starfit/descriptors.h"
#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"
#include "tests/synth/fits_frames.h"

namespace {

using namespace starfit;
using Matrix = std::array<std::array<double, 3>, 3>;

Matrix inverse(const Matrix& a) {
  Matrix m = a, inv{};
  for (int i = 0; i < 3; ++i) inv[i][i] = 1.0;
  for (int c = 0; c < 3; ++c) {
    const double pivot = m[c][c];
    for (int k = 0; k < 3; ++k) {
      m[c][k] /= pivot;
      inv[c][k] /= pivot;
    }
    for (int r = 0; r < 3; ++r) {
      if (r == c) continue;
      const double f = m[r][c];
      for (int k = 0; k < 3; ++k) {
        m[r][k] -= f * m[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  return inv;
}

class Uncertainties : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    MAX_N_Images = N_Images = 2;
    // Elongated 2:1 along the frame's x axis.
    prf = std::make_unique<starfit_test::MemoryPrf>(61, 61, 5, 5,
                                                    starfit_test::gaussian(61, 61, 30, 30, 6.0, 3.0));
    PointSource::SetPRF_Array(prf.get());
    skyweave::synth::FrameDescription grf;
    skyweave::synth::write_frame(dir.file("grf.fits"), grf);
    // Frame pixels twice the GRF's, one frame turned by 30 degrees.
    for (int k = 0; k < 2; ++k) {
      skyweave::synth::FrameDescription f;
      f.nx = f.ny = 32;
      f.cdelt1 = -2.0 / 3600;
      f.cdelt2 = 2.0 / 3600;
      f.crota2 = k == 0 ? 30.0 : 0.0;
      skyweave::synth::write_frame(dir.file("frame" + std::to_string(k) + ".fits"), f);
    }
    run_with({"GRF_Filename = " + dir.file("grf.fits")});
    geometry = std::make_unique<TwoPlane_Transformation>(UseRefinedPointingLabel, 2);
    geometry->InitializeGRF(GRFLabel);
    for (int k = 0; k < 2; ++k) {
      geometry->GetFitsHeader(dir.file("frame" + std::to_string(k) + ".fits").c_str(), k, k);
    }
    PointSource::Set_TwoPlane_Transformation(geometry.get());
    fit.Create(0);
    fit.N = 1;
  }
  void TearDown() override {
    source.reset();
    PointSource::SetPRF_Array(nullptr);
    PointSource::Set_TwoPlane_Transformation(nullptr);
    StarfitTest::TearDown();
  }

  // One source of flux f at GRF (x, y), its area copied from frames of
  // zeros with uncertainty 2, model and derivative images computed.
  void fitted_source(double x, double y, double f) {
    source = std::make_unique<PointSource>();
    source->FitX = source->FitY = 9;
    source->Allocate();
    source->position = TwoDPoint(x, y);
    const std::vector<float> zeros(32 * 32, 0.0f), sigma(32 * 32, 2.0f);
    for (int i = 0; i < 2; ++i) {
      ASSERT_NE(source->AcceptImage(32, 32, i), 0);
      fit.CopyData(Fitting::FrameView{zeros.data(), sigma.data(), 32, 32}, source.get(), i);
    }
    source->flux = source->previous_flux = f;
    source->ComputeImage(0);
    source->ComputeImageDerivatives();
  }

  // The model over both slots' areas at GRF (x, y).
  std::vector<double> model_at(double x, double y) {
    const TwoDPoint keep = source->position;
    std::vector<double> m;
    for (int i = 0; i < 2; ++i) {
      geometry->InverseTransform(x, y, &source->LocalPS[i].x, &source->LocalPS[i].y, i);
    }
    source->ComputeImage(0);
    for (int i = 0; i < 2; ++i) m.insert(m.end(), source->Image(i), source->Image(i) + 81);
    for (int i = 0; i < 2; ++i) {
      geometry->InverseTransform(keep.x, keep.y, &source->LocalPS[i].x, &source->LocalPS[i].y, i);
    }
    source->ComputeImage(0);
    return m;
  }

  // The covariance of (x, y, F) for white noise of variance 4.
  Matrix bound() {
    const double h = 1e-4, x = source->position.x, y = source->position.y;
    const std::vector<double> m = model_at(x, y);
    const std::vector<double> xp = model_at(x + h, y), xm = model_at(x - h, y);
    const std::vector<double> yp = model_at(x, y + h), ym = model_at(x, y - h);
    Matrix a{};
    for (size_t p = 0; p < m.size(); ++p) {
      const double d[3] = {(xp[p] - xm[p]) / (2 * h), (yp[p] - ym[p]) / (2 * h), m[p] / source->flux};
      for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) a[r][c] += d[r] * d[c] / 4.0;
      }
    }
    return inverse(a);
  }

  std::unique_ptr<starfit_test::MemoryPrf> prf;
  std::unique_ptr<TwoPlane_Transformation> geometry;
  std::unique_ptr<PointSource> source;
  Fitting fit;
};

TEST_F(Uncertainties, MatchTheInverseFisherMatrixInGrfPixels) {
  fitted_source(32.3, 31.8, 500.0);
  const Matrix cov = bound();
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
      starfit_test::fatal_pattern("not all of the point sources are passed for error estimation", 1));
}

}  // namespace
