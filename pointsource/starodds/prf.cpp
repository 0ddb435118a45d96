// prf_mode's kernel: every a-th sample along x and every b-th along y of
// the oversampled PRF, the central sample kept in the middle.
#include <new>

#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

namespace {

// The subsampled size along an axis of n samples at factor f: n / f, made
// odd by one less; 0 when nothing would be left.
int subsampled_size(int n, int f) {
  int m = n / f;
  if (m % 2 == 0) m -= 1;
  return m < 1 ? 0 : m;
}

}  // namespace

PRF::PRF(char const** output, char const** x_size, char const** y_size, char const** x_factor,
         char const** y_factor, short level)
    : object(output, level),
      Image(),
      TableOutput(),
      Kernel("PRF", output, x_size, y_size, x_factor, y_factor, level) {}

void PRF::Resample(int a, int b) {
  if ((a < 2 && b < 2) || !haveData()) return;
  Stat.PrintMessage(this, "Resampling input data for the PRF");
  if ((a > 1 && nx / 2 == 0) || (b > 1 && ny / 2 == 0)) {
    Stat.PrintErrorMessage(this, "one of the PRF dimensions is not odd", code::kResample);
    return;
  }
  const int mx = subsampled_size(nx, a), my = subsampled_size(ny, b);
  if (mx == 0 || my == 0) {
    Stat.PrintErrorMessage(this, "the resample factor is larger than the PRF image",
                           code::kResample);
    return;
  }
  std::unique_ptr<float[]> out(new (std::nothrow) float[static_cast<size_t>(mx) * my]);
  if (out != nullptr) {
    for (int j = 0; j < my; ++j) {
      const size_t row = static_cast<size_t>(ny / 2 + b * (j - my / 2)) * nx;
      for (int i = 0; i < mx; ++i) {
        out[static_cast<size_t>(j) * mx + i] = fdata[row + nx / 2 + a * (i - mx / 2)];
      }
    }
  }
  ReplacePixels(std::move(out), mx, my, code::kResampleMemory);
}

}  // namespace starodds
