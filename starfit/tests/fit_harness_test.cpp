/*
 * Carries one test from a namelist to a fitted detection and its expected noise. set_up must run
 * first, as it creates the PRF, the scene and the engine that the other methods use. run simulates
 * pixels and passes them to run_on, which builds the chain, fits it and frees it unless the caller
 * keeps it.
 */
#include "starfit/tests/fit_harness_test.h"

#include <utility>

#include "starfit/run_state.h"

namespace starfit_test {

using namespace starfit;

void HarnessTest::TearDown() {
  fit.reset();
  scene.reset();
  prf.reset();
  // PointSource holds plain pointers to objects released above, so both are cleared before the
  // next test can follow them.
  PointSource::SetPRF_Array(nullptr);
  PointSource::Set_TwoPlane_Transformation(nullptr);
  StarfitTest::TearDown();
}

void HarnessTest::set_up(std::vector<std::string> items, std::vector<std::string> words,
                         SceneSpec spec, int fit_x, std::vector<double> samples,
                         const std::function<std::unique_ptr<PRF_ARRAY>()>& load) {
  // Must be set before the Scene is built, because its geometry is created for MAX_N_Images
  // frames.
  MAX_N_Images = spec.depth;
  items.push_back("GRF_Filename = " + Scene::grf_path(dir));
  items.push_back("Fitting_Area_X = " + std::to_string(fit_x));
  items.push_back("Fitting_Area_Y = " + std::to_string(fit_x));
  run_with(items, words);
  if (load) {
    prf = load();
  } else {
    if (samples.empty()) samples = gaussian_prf(81, 5, 2.0);
    prf = std::make_unique<MemoryPrf>(81, 81, 5, 5, std::move(samples));
  }
  PointSource::SetPRF_Array(prf.get());
  scene = std::make_unique<Scene>(dir, spec);
  fit = std::make_unique<Fitting>();
  fit->Parse();
  fit->Create(0);
}

FitResult HarnessTest::run(const std::vector<TrueSource>& truth, const std::vector<TwoDPoint>& starts,
                           double sigma, unsigned seed, PointSource** kept) {
  skyweave::synth::SeededRandom random(seed);
  const FramePixels pixels = scene->render(*prf, truth, sigma, random);
  return run_on(pixels, starts, kept);
}

FitResult HarnessTest::run_on(const FramePixels& pixels, const std::vector<TwoDPoint>& starts,
                              PointSource** kept) {
  PointSource* head = make_chain(starts);
  const FitResult r = fit_detection(*fit, *scene, pixels, head);
  if (kept) {
    *kept = head;
  } else {
    head->DeleteAll();
  }
  return r;
}

double HarnessTest::flux_for(double snr, const TrueSource& at) {
  // The flux bound does not depend on at.flux, whose scale cancels in the inverse, but that flux
  // must not be 0, or the position rows vanish and the matrix has no inverse. A bound of 3 and an
  // snr of 10 give a flux of 30.
  return snr * cramer_rao(*scene, *prf, at, {at.x, at.y}, 1.0, false).f;
}

std::vector<TrueSource> HarnessTest::at_snr(std::vector<TrueSource> truth, double snr) {
  for (TrueSource& s : truth) s.flux = flux_for(snr, s);
  return truth;
}

}  // namespace starfit_test
