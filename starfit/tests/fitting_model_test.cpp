// The fitting engine's model operations on working arrays filled here:
// chi-square against a brute-force sum, the analytic flux and background
// steps on noise-free data, the flux gradient against numerical
// differences, and the PRF portion.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;

// Two slots of 4 x 3 useful pixels (index r * 4 + X); two 3 x 3 sources,
// the second one column to the right, so columns 1 and 2 are shared and
// columns 0 and 3 are reached by one source only. The first source does
// not reach pixel (0, 0) of slot 1.
class ModelSums : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    MAX_N_Images = N_Images = 2;
  }
  void TearDown() override {
    PointSource::SetPRF_Array(nullptr);
    StarfitTest::TearDown();
  }

  void build(bool variance) {
    const std::vector<double> samples = starfit_test::smooth_prf(51, 51);
    std::vector<double> var;
    if (variance) {
      for (double v : samples) var.push_back(0.01 * v);
    }
    prf = std::make_unique<starfit_test::MemoryPrf>(51, 51, 5, 5, samples, var);
    PointSource::SetPRF_Array(prf.get());
    fit.Create(variance ? 1 : 0);
    fit.N = 2;
    vertex.reset(new PointSource[2]);
    for (int k = 0; k < 2; ++k) {
      PointSource& s = vertex[k];
      s.FitX = s.FitY = 3;
      s.flux = 1.0;
      s.Allocate();
      for (int i = 0; i < 2; ++i) {
        for (int p = 0; p < 9; ++p) {
          const int r = p / 3, c = p % 3 + k;
          s.Map(i)[p] = r * 4 + c;
          s.Image(i)[p] = 0.2 + 0.05 * p + 0.1 * i + 0.3 * k * (p % 2);
          if (variance) s.PRFSigma[static_cast<size_t>(i) * 9 + p] = 0.01 * (1 + p + k);
        }
      }
    }
    vertex[0].Map(1)[0] = -1;
    for (int i = 0; i < 2; ++i) {
      fit.Allocate(i, 12);
      for (int j = 0; j < 12; ++j) {
        fit.slots[i].d[j] = 1.0 + 0.07 * j - 0.2 * i;
        fit.slots[i].var[j] = 0.5 + 0.01 * j;
      }
    }
  }

  // Source k's images at flux f (the model images scale with the flux).
  void set_flux(int k, double f) {
    PointSource& s = vertex[k];
    for (double& v : s.PSImage) v *= f / s.flux;
    s.flux = f;
  }

  // Sum over every useful pixel of (d - m)^2 / w, the sums found by
  // searching every source's map for the pixel.
  double brute_force_chi2() {
    double chi2 = 0.0;
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 12; ++j) {
        double m = fit.Background_Fit ? fit.background : 0.0, s = 0.0;
        for (int k = 0; k < 2; ++k) {
          for (int p = 0; p < 9; ++p) {
            if (vertex[k].Map(i)[p] != j) continue;
            m += vertex[k].Image(i)[p];
            if (fit.have_variance) s += vertex[k].Sigma(i)[p];
          }
        }
        const double r = fit.slots[i].d[j] - m;
        chi2 += r * r / (fit.slots[i].var[j] + s);
      }
    }
    return chi2;
  }

  std::unique_ptr<starfit_test::MemoryPrf> prf;
  Fitting fit;
  std::unique_ptr<PointSource[]> vertex;
};

TEST_F(ModelSums, ChiSquareEqualsABruteForceSum) {
  for (const bool variance : {false, true}) {
    SCOPED_TRACE(variance ? "PRF variance" : "data variance only");
    build(variance);
    for (const int background : {0, 1}) {
      fit.Background_Fit = background;
      fit.background = 0.25;
      const int evaluations = fit.nfunk;
      EXPECT_NEAR(fit.ComputeChi2(vertex.get()), brute_force_chi2(), 1e-12 * brute_force_chi2());
      EXPECT_EQ(fit.nfunk, evaluations + 1);
    }
  }
}

// Noise-free data of source 0 at flux F over source 1 at flux 2 (and a
// background B): one step from the starting flux finds F (and B).
TEST_F(ModelSums, FluxStepsRecoverNoiseFreeFluxAndBackground) {
  struct Case {
    const char* name;
    int background_fit;
    double flux, background, start;
    double structure;  // alternating pattern the model cannot follow
  };
  const std::vector<Case> cases = {
      {"plain", 0, 7.5, 0.0, 1.0, 0.0},
      {"background", 1, 7.5, 3.0, 1.0, 0.0},
      {"bright star, background", 1, 2.0e5, 40.0, 1.0, 0.0},
      {"bright star, plain", 0, 2.0e5, 0.0, 3.0e5, 0.0},
      {"best chi-square above a million", 1, 2.0e5, 40.0, 1.0, 900.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    build(false);
    fit.Background_Fit = c.background_fit;
    fit.background = 0.0;
    set_flux(1, 2.0);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 12; ++j) {
        double m = c.background + ((j + i) % 2 ? c.structure : -c.structure);
        for (int k = 0; k < 2; ++k) {
          for (int p = 0; p < 9; ++p) {
            if (vertex[k].Map(i)[p] == j) m += vertex[k].Image(i)[p] * (k == 0 ? c.flux : 1.0);
          }
        }
        fit.slots[i].d[j] = m;
      }
    }
    set_flux(0, c.start);
    double value = fit.ComputeChi2(vertex.get());
    const double start = value;
    if (c.flux > 1e5) {
      EXPECT_GT(start, 1e7);
    }
    fit.direct = 0;
    fit.direct_calculation(vertex.get(), &value);
    if (c.structure == 0.0) {
      EXPECT_NEAR(vertex[0].flux, c.flux, 1e-12 * c.flux);
      // The background is set beside the flux: its rounding is the flux's.
      if (c.background_fit) {
        EXPECT_NEAR(fit.background, c.background, 1e-12 * c.flux);
      }
      EXPECT_LT(value, 1e-12 * start);
    } else {
      // The step is taken although the value stays above a million.
      EXPECT_GT(value, 1e6);
      EXPECT_LT(value, start);
      EXPECT_NEAR(value, fit.ComputeChi2(vertex.get()), 1e-9 * value);
    }
    const double ratio = vertex[0].flux / c.start;
    EXPECT_NEAR(vertex[0].Image(1)[4], vertex[0].backupPSImage[9 + 4] * ratio, 1e-12 * ratio);
  }
}

TEST_F(ModelSums, AModelAgainstTheResidualKeepsItsFlux) {
  for (const int background_fit : {0, 1}) {
    SCOPED_TRACE(background_fit);
    build(false);
    fit.Background_Fit = background_fit;
    set_flux(1, 1e-300);
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 12; ++j) fit.slots[i].d[j] = 0.0;
      for (int p = 0; p < 9; ++p) {
        if (vertex[0].Map(i)[p] >= 0) fit.slots[i].d[vertex[0].Map(i)[p]] = -4.0 * vertex[0].Image(i)[p];
      }
    }
    double value = fit.ComputeChi2(vertex.get());
    const double before = value;
    const std::vector<double> images = vertex[0].PSImage;
    fit.direct_calculation(vertex.get(), &value);
    EXPECT_EQ(vertex[0].flux, 1.0);
    EXPECT_EQ(value, before);
    EXPECT_EQ(vertex[0].PSImage, images);
    EXPECT_EQ(fit.background, 0.0);
  }
}

TEST_F(ModelSums, TheGradientIsTheFluxDerivativeTimesTheFlux) {
  for (const bool variance : {false, true}) {
    SCOPED_TRACE(variance ? "PRF variance" : "data variance only");
    build(variance);
    set_flux(0, 1.7);
    set_flux(1, 0.6);
    double g[2];
    fit.Compute_dchi2_dflux(vertex.get(), g);
    for (int k = 0; k < 2; ++k) {
      // The PRF variance stays as it is: the gradient holds the weights fixed.
      const double f = vertex[k].flux, eps = 1e-4;
      set_flux(k, f * (1 + eps));
      const double up = fit.ComputeChi2(vertex.get());
      set_flux(k, f * (1 - eps));
      const double down = fit.ComputeChi2(vertex.get());
      set_flux(k, f);
      const double numerical = (up - down) / (2 * eps * f) * f;
      EXPECT_NEAR(g[k], numerical, 1e-7 * std::fabs(numerical)) << k;
    }
  }
}

TEST_F(ModelSums, ThePrfPortionCountsTheModelOnUsefulPixels) {
  build(false);
  // Source 1 on the frame's right edge in slot 0: its last column is lost.
  for (int r = 0; r < 3; ++r) vertex[1].Map(0)[r * 3 + 2] = -1;
  double useful = 0.0, total = 0.0;
  for (int k = 0; k < 2; ++k) {
    for (int i = 0; i < 2; ++i) {
      for (int p = 0; p < 9; ++p) {
        total += vertex[k].Image(i)[p];
        if (!(k == 1 && i == 0 && p % 3 == 2) && !(k == 0 && i == 1 && p == 0)) {
          useful += vertex[k].Image(i)[p];
        }
      }
    }
  }
  fit.ComputePRFPortion(vertex.get());
  EXPECT_NEAR(fit.prf_portion, useful / total, 1e-15);
  EXPECT_LT(fit.prf_portion, 1.0);
}

}  // namespace
