// A source's model images: the PRF sampled at the fitting-area pixel
// centres by one bilinear interpolation set per frame, its derivatives,
// and the backups that let a refused change be undone by a copy.
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "pixcore/status.h"
#include "starfit/common/prf_table.h"
#include "starfit/fitting_lanes.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"

namespace starfit {

using namespace source_code;

namespace {

// The bilinear set of one frame: the flat index of the sample below and
// left of the first area pixel's centre, and the weights a (x) and b (y)
// of that sample's column and row.
struct Bilinear {
  int first;
  double a;
  double b;
};

Bilinear bilinear_set(const PRF_ARRAY& prf, const TwoDPoint& f, double cx, double cy, int fit_x,
                      int fit_y) {
  const int sx = prf.getX(), sy = prf.getY();
  const int rx = prf.getRESCALE_X(), ry = prf.getRESCALE_Y();
  const double p0 = sx / 2.0 - rx * (fit_x / 2 + f.x - cx);
  const double q0 = sy / 2.0 - ry * (fit_y / 2 + f.y - cy);
  const int i0 = static_cast<int>(p0 - 0.5);
  const int j0 = static_cast<int>(q0 - 0.5);
  // The allowed regions keep every sample of the area inside the PRF.
  assert(p0 - 0.5 >= 0.0 && i0 + (fit_x - 1) * rx + 1 < sx);
  assert(q0 - 0.5 >= 0.0 && j0 + (fit_y - 1) * ry + 1 < sy);
  return {j0 * sx + i0, i0 + 1.5 - p0, j0 + 1.5 - q0};
}

// Asks no input: under -d -v a model value beyond -1e20 is reported.
void report_huge_negative(double v) {
  const pixcore::Status& stat = pixcore::object::Stat;
  if (stat.debug && stat.verbose && v < -1e20) std::printf("I am waiting\n");
}

// `scale` times the interpolated samples at every area pixel into `out`,
// two pixels of a row at a time: each pixel's value is formed by the same
// operations in the same order as alone.
void sample_area(const double* samples, const Bilinear& w, int sx, int rx, int ry, int fit_x,
                 int fit_y, double scale, double* out) {
  using lanes::Pair;
  const double w00 = w.a * w.b, w10 = (1 - w.a) * w.b;
  const double w01 = w.a * (1 - w.b), w11 = (1 - w.a) * (1 - w.b);
  const Pair v00 = {w00, w00}, v10 = {w10, w10}, v01 = {w01, w01}, v11 = {w11, w11};
  const Pair factor = {scale, scale};
  for (int r = 0; r < fit_y; ++r) {
    const double* row = samples + w.first + r * ry * sx;
    int c = 0;
    for (; c + 2 <= fit_x; c += 2) {
      const double* p = row + c * rx;
      const double* q = p + rx;
      const Pair s00 = {p[0], q[0]}, s10 = {p[1], q[1]};
      const Pair s01 = {p[sx], q[sx]}, s11 = {p[sx + 1], q[sx + 1]};
      lanes::store(out, factor * (v00 * s00 + v10 * s10 + v01 * s01 + v11 * s11));
      out += 2;
    }
    for (; c < fit_x; ++c) {
      const double* p = row + c * rx;
      *out++ = scale * (w00 * p[0] + w10 * p[1] + w01 * p[sx] + w11 * p[sx + 1]);
    }
  }
}

}  // namespace

void PointSource::BackUpImages() {
  const size_t n = static_cast<size_t>(N_Images) * AreaSize();
  std::copy_n(PSImage.begin(), n, backupPSImage.begin());
  if (!PRFSigma.empty()) std::copy_n(PRFSigma.begin(), n, backupPRFSigma.begin());
}

void PointSource::RestoreImages() {
  const size_t n = static_cast<size_t>(N_Images) * AreaSize();
  std::copy_n(backupPSImage.begin(), n, PSImage.begin());
  if (!PRFSigma.empty()) std::copy_n(backupPRFSigma.begin(), n, PRFSigma.begin());
}

// With a backup the rescaled images are written beside the current ones,
// which then become the backup: one pass instead of a copy and a pass.
void PointSource::RefluxImage(int backup) {
  const double ratio = flux / previous_flux;
  const size_t n = static_cast<size_t>(N_Images) * AreaSize();
  if (backup) {
    lanes::scaled(PSImage.data(), ratio, n, backupPSImage.data());
    PSImage.swap(backupPSImage);
    if (!PRFSigma.empty()) {
      lanes::scaled(PRFSigma.data(), ratio * ratio, n, backupPRFSigma.data());
      PRFSigma.swap(backupPRFSigma);
    }
    return;
  }
  lanes::scaled(PSImage.data(), ratio, n, PSImage.data());
  if (!PRFSigma.empty()) lanes::scaled(PRFSigma.data(), ratio * ratio, n, PRFSigma.data());
}

void PointSource::ComputeImage(int backup) {
  PRF_ARRAY& prf = *PRF_Array;
  const int sx = prf.getX(), rx = prf.getRESCALE_X(), ry = prf.getRESCALE_Y();
  const bool variance = prf.HaveVariance() && !PRFSigma.empty();
  // Every value below is rewritten, so the current images become the
  // backups as they are, without a copy; PRF variances that are not
  // recomputed are copied.
  if (backup) {
    PSImage.swap(backupPSImage);
    if (variance) {
      PRFSigma.swap(backupPRFSigma);
    } else if (!PRFSigma.empty()) {
      const size_t n = static_cast<size_t>(N_Images) * AreaSize();
      std::copy_n(PRFSigma.begin(), n, backupPRFSigma.begin());
    }
  }
  const int area = AreaSize();
  for (int i = 0; i < N_Images; ++i) {
    const TwoDPoint& f = LocalPS[i];
    const double* samples = prf.getArray(f.x, f.y);
    if (!samples) Stat.PrintErrorMessage(this, "could not find a PRF", kNoPrf);
    const Bilinear w = bilinear_set(prf, f, Array_border->cx[i], Array_border->cy[i], FitX, FitY);
    double* image = &PSImage[static_cast<size_t>(i) * area];
    sample_area(samples, w, sx, rx, ry, FitX, FitY, flux, image);
    if (variance) {
      const double* sigma = prf.getSigmaArray(f.x, f.y);
      sample_area(sigma, w, sx, rx, ry, FitX, FitY, flux * flux, &PRFSigma[static_cast<size_t>(i) * area]);
    } else if (Stat.debug && Stat.verbose) {
      for (int k = 0; k < area; ++k) report_huge_negative(image[k]);
    }
  }
}

void PointSource::ComputeImageDerivatives() {
  const size_t n = static_cast<size_t>(N_Images) * AreaSize();
  try {
    PSImageXDerivative.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocation failed for PSImageXDerivative", kDerivativeMemory);
  }
  try {
    PSImageYDerivative.assign(n, 0.0);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "allocation failed for PSImageYDerivative", kDerivativeMemory);
  }
  PRF_ARRAY& prf = *PRF_Array;
  const int sx = prf.getX(), rx = prf.getRESCALE_X(), ry = prf.getRESCALE_Y();
  for (int i = 0; i < N_Images; ++i) {
    const TwoDPoint& f = LocalPS[i];
    const double* samples = prf.getArray(f.x, f.y);
    if (!samples) Stat.PrintErrorMessage(this, "could not find a PRF", kNoPrf);
    const Bilinear w = bilinear_set(prf, f, Array_border->cx[i], Array_border->cy[i], FitX, FitY);
    double* dx = &PSImageXDerivative[static_cast<size_t>(i) * AreaSize()];
    double* dy = &PSImageYDerivative[static_cast<size_t>(i) * AreaSize()];
    for (int r = 0; r < FitY; ++r) {
      const double* row = samples + w.first + r * ry * sx;
      for (int c = 0; c < FitX; ++c) {
        const double* p = row + c * rx;
        *dx = w.b * (p[1] - p[0]) + (1 - w.b) * (p[sx + 1] - p[sx]);
        *dy = w.a * (p[sx] - p[0]) + (1 - w.a) * (p[sx + 1] - p[1]);
        report_huge_negative(std::min(*dx++, *dy++));
      }
    }
  }
}

}  // namespace starfit
