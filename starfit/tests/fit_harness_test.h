// The per-detection harness as a test fixture.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/tests/fit_harness.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"

namespace starfit_test {

// A test fixture around the harness: the engine parsed from a namelist,
// a scene and its PRF, and one detection fitted at a time.
class HarnessTest : public StarfitTest {
 protected:
  void TearDown() override;

  // The engine from `items` (and `words`) with FitX x FitX areas over the
  // scene of `spec`, the PRF `samples` (81 x 81 at factor 5; a Gaussian of
  // FWHM 2 frame pixels when empty).
  // `load`, when given, makes the PRF table instead, after the namelist
  // is in place.
  void set_up(std::vector<std::string> items, std::vector<std::string> words = {},
              SceneSpec spec = {}, int fit_x = 5, std::vector<double> samples = {},
              const std::function<std::unique_ptr<starfit::PRF_ARRAY>()>& load = {});
  // One detection of `truth` in noise `sigma` drawn from `seed`, started
  // at `starts`; `kept` receives the chain (else it is deleted).
  FitResult run(const std::vector<TrueSource>& truth, const std::vector<starfit::TwoDPoint>& starts,
                double sigma, unsigned seed, starfit::PointSource** kept = nullptr);
  FitResult run_on(const FramePixels& pixels, const std::vector<starfit::TwoDPoint>& starts,
                   starfit::PointSource** kept = nullptr);
  // The flux at which a source has signal-to-noise `snr` (flux over its
  // bound) in noise 1.
  double flux_for(double snr, const TrueSource& at);
  std::vector<TrueSource> at_snr(std::vector<TrueSource> truth, double snr);

  std::unique_ptr<starfit::PRF_ARRAY> prf;
  std::unique_ptr<Scene> scene;
  std::unique_ptr<starfit::Fitting> fit;
};

}  // namespace starfit_test
