// The per-source reduced chi-square of a vertex and the outlier frames:
// three frames with known residuals per pixel, with and without a
// threshold, against sums worked out here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;

// One 3 x 3 source whose model is 1 at every pixel, in three frames; frame
// f's data exceed the model by residual[f] at the first `useful` pixels of
// the area (the others unmapped), with unit variances.
class FinalChi2 : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    MAX_N_Images = N_Images = 3;
    fit.Create(0);
    fit.N = 1;
    held = std::make_unique<PointSource>();
    held->FitX = held->FitY = 3;
    held->flux = 1.0;
    held->Allocate();
    source = held.get();
  }

  void frames(const std::vector<double>& residual, int useful = 9) {
    source->excluded_frames = 0;
    for (int i = 0; i < 3; ++i) {
      fit.Allocate(i, useful);
      for (int p = 0; p < 9; ++p) {
        source->Map(i)[p] = p < useful ? p : -1;
        source->Image(i)[p] = 1.0;
      }
      for (int j = 0; j < useful; ++j) {
        fit.slots[i].d[j] = 1.0 + residual[i];
        fit.slots[i].var[j] = 1.0;
      }
    }
  }

  Fitting fit;
  std::unique_ptr<PointSource> held;
  PointSource* source = nullptr;
};

TEST_F(FinalChi2, OutlierFramesLeaveTheSourcesSumAndCount) {
  struct Case {
    const char* what;
    double threshold;  // 0: the plain per-source chi-square
    int background;
    int useful;
    std::vector<double> residual;
    double chi2;
    int excluded;  // the frame left out, -1 for none
  };
  const double r10 = std::sqrt(10.0);
  const std::vector<Case> cases = {
      {"one frame 10x worse, threshold 3", 3.0, 0, 9, {1.0, 1.0, r10}, 18.0 / 15, 2},
      {"the same, background fitted", 3.0, 1, 9, {1.0, 1.0, r10}, 18.0 / 14, 2},
      {"threshold above the ratio", 11.0, 0, 9, {1.0, 1.0, r10}, 108.0 / 24, -1},
      {"no threshold", 0.0, 0, 9, {1.0, 1.0, r10}, 108.0 / 24, -1},
      {"every frame at most 0.01 per pixel", 1.0, 0, 9, {0.05, 0.05, 0.09}, 9 * 0.0131 / 24, -1},
      {"the best frame is the smallest above 0.01", 3.0, 0, 9, {0.05, 1.0, 2.0}, 9 * 1.0025 / 15, 2},
      {"count of at most 3: the plain sum", 0.0, 0, 1, {1.0, 1.0, 1.0}, 3.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fit.Background_Fit = c.background;
    fit.Chi_Outlier_Threshold = c.threshold;
    frames(c.residual, c.useful);
    if (c.threshold > 0) {
      fit.ComputeFinalChi2_with_outliers(source);
    } else {
      fit.ComputeFinalChi2(source);
    }
    EXPECT_NEAR(source->ps_chi2, c.chi2, 1e-12);
    EXPECT_EQ(source->excluded_frames, c.excluded >= 0 ? 1 : 0);
    for (int i = 0; i < 3; ++i) {
      if (i == c.excluded) {
        EXPECT_EQ(source->Map(i)[0], kExcludedFrameMark);
        for (int p = 1; p < 9; ++p) EXPECT_EQ(source->Map(i)[p], -1);
      } else {
        EXPECT_EQ(source->Map(i)[0], 0) << "frame " << i;
      }
    }
  }
}

TEST_F(FinalChi2, EverySourceOfABlendCountsThreeParametersPerSource) {
  // Two copies of the source on the same pixels, each at half the flux.
  fit.N = 2;
  PointSource vertex[2];
  for (PointSource& s : vertex) {
    s.FitX = s.FitY = 3;
    s.Allocate();
  }
  frames({1.0, 1.0, 1.0});
  for (PointSource& s : vertex) {
    for (int i = 0; i < 3; ++i) {
      for (int p = 0; p < 9; ++p) {
        s.Map(i)[p] = p;
        s.Image(i)[p] = 0.5;
      }
    }
  }
  fit.ComputeFinalChi2(vertex);
  EXPECT_NEAR(vertex[0].ps_chi2, 27.0 / 21, 1e-12);
  EXPECT_NEAR(vertex[1].ps_chi2, 27.0 / 21, 1e-12);
}

}  // namespace
