/*
 * Sets up a single source with a chosen position and flux, without running a search, and derives
 * the covariance its uncertainties can be compared with. prepare comes first, with one frame per
 * rotation, then fitted_source, which model_at, design and bound rely on. The expected covariance
 * is built from numerical differences of the model images, independently of the source's own
 * derivative images.
 */
#include "starfit/tests/fitted_source_fixture.h"

#include <string>

#include "pixcore/object.h"
#include "starfit/descriptors.h"
#include "starfit/run_state.h"

namespace starfit_test {

using namespace starfit;

// Gauss-Jordan elimination that turns m into the identity while inv takes the same row steps. It
// exchanges no rows, so every pivot must be nonzero, as it is for a positive definite matrix.
Matrix3 inverse(const Matrix3& a) {
  Matrix3 m = a, inv{};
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

void FittedSourceTest::prepare(const skyweave::synth::FrameDescription& grf,
                               const std::vector<double>& rotations) {
  slots = static_cast<int>(rotations.size());
  MAX_N_Images = N_Images = slots;
  prf = std::make_unique<MemoryPrf>(61, 61, 5, 5, gaussian(61, 61, 30, 30, 6.0, 3.0));
  PointSource::SetPRF_Array(prf.get());
  skyweave::synth::write_frame(dir.file("grf.fits"), grf);
  for (int k = 0; k < slots; ++k) {
    skyweave::synth::FrameDescription f;
    f.nx = f.ny = 32;
    f.ra = grf.ra;
    f.dec = grf.dec;
    f.cdelt1 = -2.0 / 3600;
    f.cdelt2 = 2.0 / 3600;
    f.crota2 = rotations[static_cast<size_t>(k)];
    skyweave::synth::write_frame(dir.file("frame" + std::to_string(k) + ".fits"), f);
  }
  run_with({"GRF_Filename = " + dir.file("grf.fits")});
  geometry = std::make_unique<TwoPlane_Transformation>(UseRefinedPointingLabel, slots);
  geometry->InitializeGRF(GRFLabel);
  for (int k = 0; k < slots; ++k) {
    // Frame k goes into slot k, so that the slot index used in fitted_source and model_at also
    // names the rotation.
    geometry->GetFitsHeader(dir.file("frame" + std::to_string(k) + ".fits").c_str(), k, k);
  }
  PointSource::Set_TwoPlane_Transformation(geometry.get());
  fit.Create(0);
  fit.N = 1;
}

void FittedSourceTest::TearDown() {
  source.reset();
  StarfitTest::TearDown();
  // The class library's fixture ends its TearDown with a (virtual) SetUp,
  // which prepares the frames again: nothing of this fixture may stay
  // reachable through the library's statics once it is gone.
  PointSource::SetPRF_Array(nullptr);
  PointSource::Set_TwoPlane_Transformation(nullptr);
  pixcore::object::Buffer = nullptr;
  pixcore::object::Argc = 0;
  pixcore::object::Argv = nullptr;
}

void FittedSourceTest::fitted_source(double x, double y, double f) {
  source = std::make_unique<PointSource>();
  // The size is set before Allocate. Its 9 x 9 = 81 pixels are the count that model_at copies per
  // frame, so the two must change together.
  source->FitX = source->FitY = 9;
  source->Allocate();
  source->position = TwoDPoint(x, y);
  const std::vector<float> zeros(32 * 32, 0.0f), sigma(32 * 32, static_cast<float>(kNoiseSigma));
  for (int i = 0; i < slots; ++i) {
    // A failed ASSERT leaves only this function, not the calling test, and the source then has no
    // flux or model images.
    ASSERT_NE(source->AcceptImage(32, 32, i), 0);
    fit.CopyData(Fitting::FrameView{zeros.data(), sigma.data(), 32, 32}, source.get(), i);
  }
  source->flux = source->previous_flux = f;
  source->ComputeImage(0);
  source->ComputeImageDerivatives();
}

// Gives the model with the source moved to (x, y), all frames joined into one vector. Only the
// frame positions in LocalPS are moved; position itself stays, and the frame positions and images
// are computed again from it before the return.
std::vector<double> FittedSourceTest::model_at(double x, double y) {
  const TwoDPoint keep = source->position;
  std::vector<double> m;
  for (int i = 0; i < slots; ++i) {
    geometry->InverseTransform(x, y, &source->LocalPS[i].x, &source->LocalPS[i].y, i);
  }
  source->ComputeImage(0);
  // The images are copied out before the restoring ComputeImage below writes over them.
  for (int i = 0; i < slots; ++i) m.insert(m.end(), source->Image(i), source->Image(i) + 81);
  for (int i = 0; i < slots; ++i) {
    geometry->InverseTransform(keep.x, keep.y, &source->LocalPS[i].x, &source->LocalPS[i].y, i);
  }
  source->ComputeImage(0);
  return m;
}

std::vector<std::array<double, 3>> FittedSourceTest::design() {
  const double h = 1e-4, x = source->position.x, y = source->position.y;
  const std::vector<double> m = model_at(x, y);
  const std::vector<double> xp = model_at(x + h, y), xm = model_at(x - h, y);
  const std::vector<double> yp = model_at(x, y + h), ym = model_at(x, y - h);
  std::vector<std::array<double, 3>> d(m.size());
  for (size_t p = 0; p < m.size(); ++p) {
    // The columns are x, y and flux, in that order, unlike cramer_rao, which puts the flux first.
    // The model is linear in flux, so its derivative is the image divided by the flux, which must
    // not be 0.
    d[p] = {(xp[p] - xm[p]) / (2 * h), (yp[p] - ym[p]) / (2 * h), m[p] / source->flux};
  }
  return d;
}

// Sums the products of the derivatives over all pixels, divided by the noise variance, and inverts
// the result: entries [0][0], [1][1] and [2][2] are the variances of x, y and flux. Halving the
// noise would divide each by 4.
Matrix3 FittedSourceTest::bound() {
  Matrix3 a{};
  const double variance = kNoiseSigma * kNoiseSigma;
  for (const std::array<double, 3>& d : design()) {
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) a[r][c] += d[r] * d[c] / variance;
    }
  }
  return inverse(a);
}

}  // namespace starfit_test
