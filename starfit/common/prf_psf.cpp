// PRFs integrated from PSF images.
#include <cassert>
#include <cmath>
#include <vector>

#include "pixcore/fits_image.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"

namespace starfit {

namespace {

// The PSF divided by the sum of its pixels, in single precision; false
// when that sum is 0 or not finite (a PSF that cannot be normalised).
bool normalised_psf(const float* pixels, size_t n, std::vector<float>* psf) {
  float sum = 0.0f;
  for (size_t i = 0; i < n; ++i) sum += pixels[i];
  if (sum == 0.0f || !std::isfinite(sum)) return false;
  psf->resize(n);
  for (size_t i = 0; i < n; ++i) (*psf)[i] = pixels[i] / sum;
  return true;
}

// Sum of the block of columns m .. m + rx - 1 and rows j .. j + ry - 1;
// pixels outside the image count as 0.
double block_sum(const std::vector<float>& psf, int nx, int ny, int m, int j, int rx, int ry) {
  double sum = 0.0;
  for (int v = j < 0 ? 0 : j; v < j + ry && v < ny; ++v) {
    const float* row = psf.data() + static_cast<size_t>(v) * nx;
    for (int u = m < 0 ? 0 : m; u < m + rx && u < nx; ++u) sum += row[u];
  }
  return sum;
}

}  // namespace

void PRF_ARRAY::AddPSF(pixcore::FitsInputImage& image, int k) {
  assert(k >= 0 && k < count_ && image.fdata != nullptr);
  const int nx = image.getX();
  const int ny = image.getY();
  const int px = 2 * (nx / 2 - rx_ / 2) + 1;
  const int py = 2 * (ny / 2 - ry_ / 2) + 1;
  // A PSF narrower than one detector pixel would give no PRF sample.
  if (px < 1 || py < 1) {
    Stat.PrintErrorMessage(this, "the PSF is smaller than one detector pixel:", image.filename->value,
                           prf_code::kBadImage);
    return;
  }
  if (k == 0) {
    setPRFSize(px, py);
  } else if (px != sx_ || py != sy_) {
    Stat.PrintErrorMessage(this, "input PSF's of different sizes are not supported yet",
                           prf_code::kSizeMismatch);
    return;
  }
  std::vector<float> psf;
  if (!normalised_psf(image.fdata, static_cast<size_t>(nx) * ny, &psf)) {
    Stat.PrintErrorMessage(this, "the pixels of the PSF sum to 0 or to no finite value:",
                           image.filename->value, prf_code::kBadImage);
    return;
  }
  const size_t n = static_cast<size_t>(sx_) * sy_;
  if (!Allocate("allocate failed for PRF_Array.Array", [&] { arrays[k].assign(n, 0.0); })) return;
  // Sample (l, i) integrates the PSF over the detector pixel centred
  // (l - sx/2, i - sy/2) samples from the PSF centre: same orientation.
  const int m0 = nx / 2 - sx_ / 2 - rx_ / 2;
  const int j0 = ny / 2 - sy_ / 2 - ry_ / 2;
  for (int i = 0; i < sy_; ++i) {
    for (int l = 0; l < sx_; ++l) {
      arrays[k][static_cast<size_t>(i) * sx_ + l] = block_sum(psf, nx, ny, m0 + l, j0 + i, rx_, ry_);
    }
  }
}

}  // namespace starfit
