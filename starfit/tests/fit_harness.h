// A per-detection harness for the fitting engine's tests and benchmarks:
// frames with real headers (geometry through the frame geometry class),
// pixels made here from the PRF by the model's own bilinear rule plus
// Gaussian noise, and the loop's per-detection steps from the selection of
// the frames to the uncertainties, without the maps and the table.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/twoplane_transformation.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"

namespace starfit_test {

// The frames of a scene: `depth` frames of nx x ny pixels, each
// `pixel_ratio` GRF pixels wide, turned by `rotation` degrees against the
// GRF, with SIP of `sip_order` (0: none), dithered by sub-pixel offsets.
struct SceneSpec {
  int depth = 5;
  int nx = 24, ny = 24;
  double pixel_ratio = 1.0;
  double rotation = 0.0;
  int sip_order = 0;
};

// One source of the truth, at a GRF position (FITS pixels of the GRF).
struct TrueSource {
  double x, y, flux;
};

// The frames' pixels and uncertainties, frame by frame.
struct FramePixels {
  std::vector<std::vector<float>> image, sigma;
};

// Writes the GRF and frame headers into `dir` and builds the geometry;
// the caller's namelist must name `grf_path()` as GRF_Filename before.
class Scene {
 public:
  Scene(const skyweave::synth::TempDir& dir, const SceneSpec& spec);
  static std::string grf_path(const skyweave::synth::TempDir& dir);

  // Frame k's position of a GRF position (frame k in slot k).
  starfit::TwoDPoint to_frame(double gx, double gy, int k);
  // Noise-free pixels of `sources` through `prf`, plus noise of `sigma`.
  FramePixels render(const starfit::PRF_ARRAY& prf, const std::vector<TrueSource>& sources,
                     double sigma, skyweave::synth::SeededRandom& random);
  // The pixel value of a unit source at frame position f, at pixel (X, Y).
  static double sample(const starfit::PRF_ARRAY& prf, const starfit::TwoDPoint& f, int X, int Y);

  const SceneSpec& spec() const { return spec_; }
  starfit::TwoPlane_Transformation& geometry() { return *geometry_; }
  const std::vector<std::string>& headers() const { return headers_; }

 private:
  SceneSpec spec_;
  std::vector<std::string> headers_;
  std::unique_ptr<starfit::TwoPlane_Transformation> geometry_;
};

// What a detection's fit left.
struct FitResult {
  int images = 0;  // frames selected
  int status = 0;
  int n_ps = 0;
  int dof = 0;
  double reduced_chi2 = 0.0;
  int evaluations = 0;
  bool fitted = false;  // the uncertainties were computed
};

// The per-detection steps on `head` (its sources initialised): limited
// allocation, each frame placed and copied, allocation, starting fluxes,
// the search, then on success the model and derivative images, the
// deblend check and the uncertainties.
FitResult fit_detection(starfit::Fitting& fit, Scene& scene, const FramePixels& pixels,
                        starfit::PointSource* head, double chi2_improvement = 1.0);

// The Cramer-Rao bound of one isolated source for white noise of `sigma`
// over the pixels its fit uses (FIT_X x FIT_Y around the start's pixel in
// every frame): standard deviations of F, x and y (GRF pixels) and the
// x-y covariance, from the inverted Fisher matrix of (F, x, y), and B
// with `background`.
struct Bound {
  double f, x, y, xy;
};
Bound cramer_rao(Scene& scene, const starfit::PRF_ARRAY& prf, const TrueSource& s,
                 const starfit::TwoDPoint& start, double sigma, bool background);

// A chain of one source per position (GRF), each with the global fitting
// area; more than one is marked as a passive blend.
starfit::PointSource* make_chain(const std::vector<starfit::TwoDPoint>& starts);

// A Gaussian PRF of n x n samples at resample factor r, FWHM `fwhm` frame
// pixels, axis ratio `ratio` (minor over major) turned by `angle` degrees,
// and an optional lobe of relative height `lobe` offset by `lobe_dx` frame
// pixels along x.
std::vector<double> gaussian_prf(int n, int r, double fwhm, double ratio = 1.0, double angle = 0.0,
                                 double lobe = 0.0, double lobe_dx = 0.0);

}  // namespace starfit_test
