// A source fitted on frames of zeros with a known noise: the fixture of the
// uncertainty tests. An elongated PRF (2:1 along the frame's x axis) on
// frames with pixels twice the GRF's, each turned against the GRF by its
// own angle, so that the position covariance is far from 0; the model
// images, their differences in the GRF position and the bound they give.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"

namespace starfit_test {

using Matrix3 = std::array<std::array<double, 3>, 3>;

Matrix3 inverse(const Matrix3& a);

class FittedSourceTest : public StarfitTest {
 protected:
  void TearDown() override;

  // The GRF `grf` and one 32 x 32 frame per rotation [deg, CROTA2].
  void prepare(const skyweave::synth::FrameDescription& grf, const std::vector<double>& rotations);
  // One source of flux f at GRF (x, y), its area copied from frames of
  // zeros with uncertainty 2, model and derivative images computed.
  void fitted_source(double x, double y, double f);
  // The model over every slot's area at GRF (x, y).
  std::vector<double> model_at(double x, double y);
  // Per model pixel, its derivatives by x, y and the flux.
  std::vector<std::array<double, 3>> design();
  // The covariance of (x, y, F) for white noise of variance 4.
  Matrix3 bound();

  static constexpr double kNoiseSigma = 2.0;
  std::unique_ptr<MemoryPrf> prf;
  std::unique_ptr<starfit::TwoPlane_Transformation> geometry;
  std::unique_ptr<starfit::PointSource> source;
  starfit::Fitting fit;
  int slots = 0;
};

}  // namespace starfit_test
