/*
 * Builds synthetic frames with known sources, takes one detection through the fitting steps on
 * them, and computes the best precision such a fit could reach. The Scene constructor writes the
 * frame files and loads their headers into a geometry that PointSource then reaches through a
 * static pointer, so a scene must exist before sources are placed and outlive their use. Simulated
 * pixels and the precision bound both go through to_frame and sample, and so rest on the same
 * interpolation. The number of accepted frames is handed on in the global N_Images.
 */
#include "starfit/tests/fit_harness.h"

#include <cmath>
#include <string>

#include "starfit/descriptors.h"
#include "starfit/run_state.h"
#include "synth/fits_frames.h"

namespace starfit_test {

using namespace starfit;

namespace {

constexpr double kArcsec = 1.0 / 3600.0;

// The GRF: 64 x 64 pixels of 1" around (150, 2).
skyweave::synth::FrameDescription grf_description() {
  skyweave::synth::FrameDescription grf;
  grf.nx = grf.ny = 64;
  return grf;
}

// One weight pair of the bilinear rule along one axis at sample
// coordinate p (sample i centred at i + 0.5): the lower index, or -1 when
// p lies outside the samples.
int lower_sample(double p, int n, double* a) {
  // This test must come before the cast, which truncates toward zero and would turn p = 0.2 into
  // index 0 instead of rejecting it.
  if (p < 0.5) return -1;
  // For p = 2.75 the index is 2 and the weight a is 2 + 1.5 - 2.75 = 0.75, as p lies a quarter
  // sample past the centre at 2.5. The upper neighbour takes 1 - a. At p = n - 0.5, the last
  // centre, there is no upper neighbour and the result is -1.
  const int i0 = static_cast<int>(p - 0.5);
  if (i0 + 1 >= n) return -1;
  *a = i0 + 1.5 - p;
  return i0;
}

}  // namespace

std::string Scene::grf_path(const skyweave::synth::TempDir& dir) {
  return dir.file("harness_grf.fits");
}

Scene::Scene(const skyweave::synth::TempDir& dir, const SceneSpec& spec) : spec_(spec) {
  skyweave::synth::write_frame(grf_path(dir), grf_description());
  for (int k = 0; k < spec.depth; ++k) {
    skyweave::synth::FrameDescription f;
    f.nx = spec.nx;
    f.ny = spec.ny;
    f.cdelt1 = -spec.pixel_ratio * kArcsec;
    f.cdelt2 = spec.pixel_ratio * kArcsec;
    f.crota2 = spec.rotation;
    // Sub-pixel dithers spread over the pixel phase.
    f.crpix1 = (spec.nx + 1) / 2.0 + std::fmod(0.37 * k, 1.0) - 0.5;
    // For ny = 24 the middle is 12.5, and frames 0, 1 and 2 get 12.0, 12.61 and 12.22. The offsets
    // stay within half a pixel of the middle, and the different steps in x and y keep the dithers
    // off a diagonal.
    f.crpix2 = (spec.ny + 1) / 2.0 + std::fmod(0.61 * k, 1.0) - 0.5;
    if (spec.sip_order > 0) skyweave::synth::set_frame_sip(f, spec.sip_order, 0.5, 3, 11 + k);
    headers_.push_back(dir.file("harness_frame" + std::to_string(k) + ".fits"));
    skyweave::synth::write_frame(headers_.back(), f);
  }
  geometry_ = std::make_unique<TwoPlane_Transformation>(UseRefinedPointingLabel, MAX_N_Images);
  geometry_->InitializeGRF(GRFLabel);
  for (int k = 0; k < spec.depth; ++k) geometry_->GetFitsHeader(headers_[k].c_str(), k, k);
  PointSource::Set_TwoPlane_Transformation(geometry_.get());
}

TwoDPoint Scene::to_frame(double gx, double gy, int k) {
  // The header is loaded again on each call because fit_detection fills slots by accepted frame:
  // once it has skipped a frame, slot k holds a later frame than k.
  geometry_->GetFitsHeader(headers_[k].c_str(), k, k);
  TwoDPoint f{0.0, 0.0};
  geometry_->InverseTransform(gx, gy, &f.x, &f.y, k);
  return f;
}

double Scene::sample(const PRF_ARRAY& prf, const TwoDPoint& f, int X, int Y) {
  const int sx = prf.getX(), sy = prf.getY();
  double a = 0, b = 0;
  // Pixel centres lie at X + 0.5 and the PRF centre at sx / 2. With 81 samples at factor 5, a
  // source on the pixel centre gives 40.5, hence index 40 with weight 1, the middle sample.
  const int i0 = lower_sample(sx / 2.0 + prf.getRESCALE_X() * (X + 0.5 - f.x), sx, &a);
  const int j0 = lower_sample(sy / 2.0 + prf.getRESCALE_Y() * (Y + 0.5 - f.y), sy, &b);
  if (i0 < 0 || j0 < 0) return 0.0;
  const double* p = const_cast<PRF_ARRAY&>(prf).getArray(f.x, f.y);
  if (!p) return 0.0;
  const size_t k = static_cast<size_t>(j0) * sx + i0;
  return a * b * p[k] + (1 - a) * b * p[k + 1] + a * (1 - b) * p[k + sx] +
         (1 - a) * (1 - b) * p[k + sx + 1];
}

FramePixels Scene::render(const PRF_ARRAY& prf, const std::vector<TrueSource>& sources,
                          double sigma, skyweave::synth::SeededRandom& random) {
  FramePixels out;
  const size_t n = static_cast<size_t>(spec_.nx) * spec_.ny;
  for (int k = 0; k < spec_.depth; ++k) {
    std::vector<double> model(n, 0.0);
    for (const TrueSource& s : sources) {
      const TwoDPoint f = to_frame(s.x, s.y, k);
      for (int Y = 0; Y < spec_.ny; ++Y) {
        for (int X = 0; X < spec_.nx; ++X)
          model[static_cast<size_t>(Y) * spec_.nx + X] += s.flux * sample(prf, f, X, Y);
      }
    }
    std::vector<float> image(n), noise(n, static_cast<float>(sigma));
    // Noise is drawn pixel by pixel and frame by frame after the whole model is summed, so the
    // number of sources does not shift the random sequence and one seed gives the same noise for
    // any truth.
    for (size_t p = 0; p < n; ++p)
      image[p] = static_cast<float>(model[p] + sigma * random.gaussian());
    out.image.push_back(std::move(image));
    out.sigma.push_back(std::move(noise));
  }
  return out;
}

FitResult fit_detection(Fitting& fit, Scene& scene, const FramePixels& pixels, PointSource* head,
                        double chi2_improvement) {
  FitResult r;
  fit.status = 0;
  N_Images = 0;
  head->LimitedAllocateAll();
  const int nx = scene.spec().nx, ny = scene.spec().ny;
  for (int k = 0; k < scene.spec().depth; ++k) {
    // The slot is the count of frames accepted so far, not k, so a rejected frame is overwritten
    // by the next one. If frame 1 of 5 is rejected, frames 0, 2, 3 and 4 end in slots 0 to 3
    // without a gap.
    scene.geometry().GetFitsHeader(scene.headers()[k].c_str(), r.images, k);
    if (head->AcceptImage(nx, ny, r.images) == 0) continue;
    const Fitting::FrameView view{pixels.image[k].data(), pixels.sigma[k].data(), nx, ny};
    if (fit.CopyData(view, head, r.images) > 0) ++r.images;
  }
  N_Images = r.images;
  // With no usable frame the result keeps its defaults, and fitted stays false.
  if (r.images == 0) return r;
  head->AllocateAll();
  head->NormalizeAllFluxes();
  fit.Minimize(head, chi2_improvement);
  r.status = fit.status;
  r.n_ps = fit.N;
  r.dof = fit.dof;
  r.reduced_chi2 = fit.reduced_chi2;
  r.evaluations = fit.nfunk;
  // A failed search still reports status, source count and chi2, but fitted stays false. NaN needs
  // its own test because it compares false with any limit.
  if (fit.reduced_chi2 > 1000000.0 || std::isnan(fit.reduced_chi2)) return r;
  for (PointSource* s = head; s; s = s->next) {
    s->SetLocalPositions();
    s->ComputeImage(0);
    s->ComputeImageDerivatives();
  }
  head->CheckDeblendStatus();
  fit.ComputeUncertainties(head);
  r.fitted = true;
  return r;
}

namespace {

// Gauss-Jordan inverse of a small symmetric positive matrix.
std::vector<std::vector<double>> inverse(std::vector<std::vector<double>> m) {
  const size_t n = m.size();
  std::vector<std::vector<double>> inv(n, std::vector<double>(n, 0.0));
  for (size_t i = 0; i < n; ++i) inv[i][i] = 1.0;
  for (size_t c = 0; c < n; ++c) {
    // The pivot is copied because the loop overwrites m[c][c] at k = c. Rows are never exchanged,
    // which relies on the matrix being positive definite: each pivot is then above zero.
    const double pivot = m[c][c];
    for (size_t k = 0; k < n; ++k) {
      m[c][k] /= pivot;
      inv[c][k] /= pivot;
    }
    for (size_t r = 0; r < n; ++r) {
      if (r == c) continue;
      // Also a copy: m[r][c] becomes 0 at k = c, and the later columns still need the old factor.
      const double f = m[r][c];
      for (size_t k = 0; k < n; ++k) {
        m[r][k] -= f * m[c][k];
        inv[r][k] -= f * inv[c][k];
      }
    }
  }
  return inv;
}

}  // namespace

Bound cramer_rao(Scene& scene, const PRF_ARRAY& prf, const TrueSource& s, const TwoDPoint& start,
                 double sigma, bool background) {
  const size_t n = background ? 4 : 3;
  std::vector<std::vector<double>> a(n, std::vector<double>(n, 0.0));
  const double h = 1e-4;
  for (int k = 0; k < scene.spec().depth; ++k) {
    const TwoDPoint f0 = scene.to_frame(s.x, s.y, k);
    const TwoDPoint fxp = scene.to_frame(s.x + h, s.y, k), fxm = scene.to_frame(s.x - h, s.y, k);
    const TwoDPoint fyp = scene.to_frame(s.x, s.y + h, k), fym = scene.to_frame(s.x, s.y - h, k);
    const TwoDPoint fs = scene.to_frame(start.x, start.y, k);
    // The window is centred on the start, not on the true position. If pixel_of gives 12 and FIT_X
    // is 5, then 12 + 0.5 - 2.5 = 10, so pixels 10 to 14 count.
    const int ox = static_cast<int>(std::floor(pixel_of(fs.x) + 0.5 - FIT_X / 2.0));
    const int oy = static_cast<int>(std::floor(pixel_of(fs.y) + 0.5 - FIT_Y / 2.0));
    for (int Y = oy; Y < oy + FIT_Y; ++Y) {
      for (int X = ox; X < ox + FIT_X; ++X) {
        if (X < 0 || Y < 0 || X >= scene.spec().nx || Y >= scene.spec().ny) continue;
        // Derivatives of the model F * S(x, y) + B by F, x, y and B. The position terms are
        // central differences over 2h, since the interpolated PRF has no closed form; the last
        // entry is used only when background makes n 4.
        const double d[4] = {
            Scene::sample(prf, f0, X, Y),
            s.flux * (Scene::sample(prf, fxp, X, Y) - Scene::sample(prf, fxm, X, Y)) / (2 * h),
            s.flux * (Scene::sample(prf, fyp, X, Y) - Scene::sample(prf, fym, X, Y)) / (2 * h),
            1.0};
        for (size_t r = 0; r < n; ++r) {
          for (size_t c = 0; c < n; ++c) a[r][c] += d[r] * d[c] / (sigma * sigma);
        }
      }
    }
  }
  const std::vector<std::vector<double>> cov = inverse(a);
  // Inverting the full matrix before taking the diagonal lets each deviation include the cost of
  // fitting the other parameters, B among them, although B's own deviation is not returned.
  return {std::sqrt(cov[0][0]), std::sqrt(cov[1][1]), std::sqrt(cov[2][2]), cov[1][2]};
}

// The sources are allocated here and belong to the caller, who frees the chain from its head, as
// HarnessTest::run_on does with DeleteAll. An empty list gives null, which fit_detection cannot
// take.
PointSource* make_chain(const std::vector<TwoDPoint>& starts) {
  PointSource* head = nullptr;
  PointSource* last = nullptr;
  for (const TwoDPoint& p : starts) {
    PointSource* s = new PointSource();
    s->Initialize(p.x, p.y);
    (head ? last->next : head) = s;
    last = s;
  }
  if (head && head->next) head->SetPassiveDeblending();
  return head;
}

std::vector<double> gaussian_prf(int n, int r, double fwhm, double ratio, double angle, double lobe,
                                 double lobe_dx) {
  // A Gaussian's FWHM is 2 sqrt(2 ln 2), about 2.355, times its sigma, so a FWHM of 2 gives 0.85
  // frame pixels.
  const double major = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
  const double minor = major * ratio;
  const double c = std::cos(angle * M_PI / 180.0), s = std::sin(angle * M_PI / 180.0);
  std::vector<double> p(static_cast<size_t>(n) * n);
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // Offsets are in frame pixels from the array's middle: for n = 81 and r = 5, sample 40 is at
      // 0 and sample 41 at 0.2.
      const double dx = (i + 0.5 - n / 2.0) / r, dy = (j + 0.5 - n / 2.0) / r;
      const double u = c * dx + s * dy, v = -s * dx + c * dy;
      // The lobe is round with the major sigma and shifts along the unturned x axis, whatever the
      // angle. The sum is not normalised; the main peak has height 1.
      const double lx = dx - lobe_dx;
      p[static_cast<size_t>(j) * n + i] =
          std::exp(-0.5 * (u * u / (major * major) + v * v / (minor * minor))) +
          lobe * std::exp(-0.5 * (lx * lx + dy * dy) / (major * major));
    }
  }
  return p;
}

}  // namespace starfit_test
