// psf_mode's kernel: the oversampled PRF summed over each detector pixel's
// footprint (half weights on the borders of an even factor's footprint),
// then normalised to sum 1.
#include <cstdio>
#include <new>
#include <vector>

#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

namespace {

// The integrated size along an axis of n samples at factor f, always odd.
int integrated_size(int n, int f) {
  const int m = n / f;
  if (m % 2 == 0) return m + 1;
  return f * m < n ? m + 2 : m;
}

// The footprint of one detector pixel along an axis: the weight of the
// sample at offset -f/2 .. f/2 from the pixel's centre. A factor of 1
// takes the one sample, an odd factor f samples of weight 1, an even one
// f + 1 samples whose two ends weigh 0.5.
std::vector<float> footprint(int f) {
  if (f < 2) return {1.0f};
  std::vector<float> w(static_cast<size_t>(f % 2 == 0 ? f + 1 : f), 1.0f);
  if (f % 2 == 0) w.front() = w.back() = 0.5f;
  return w;
}

}  // namespace

OutputPSF::OutputPSF(char const** output, char const** x_size, char const** y_size,
                     char const** x_factor, char const** y_factor, short level)
    : object(output, level),
      Image(),
      TableOutput(),
      Kernel("PSF", output, x_size, y_size, x_factor, y_factor, level) {}

OutputPSF::OutputPSF(char const** output, char const** x_size, char const** y_size, short level)
    : object(output, level),
      Image(),
      TableOutput(),
      Kernel("PSF", output, x_size, y_size, nullptr, nullptr, level) {}

void OutputPSF::Resample(int a, int b) {
  if ((a < 2 && b < 2) || !haveData()) return;
  Stat.PrintMessage(this, "Resampling input data for the PRF");
  if ((a > 1 && nx / 2 == 0) || (b > 1 && ny / 2 == 0)) {
    Stat.PrintErrorMessage(this, "one of the PSF dimensions is not odd", code::kResample);
    return;
  }
  if (a > 1 && b > 1 && a % 2 != b % 2) {
    Stat.PrintErrorMessage(this, "the combination of odd and even scales is not implemented yet",
                           code::kResample);
    return;
  }
  const int mx = integrated_size(nx, a), my = integrated_size(ny, b);
  const std::vector<float> wx = footprint(a), wy = footprint(b);
  const int hx = static_cast<int>(wx.size()) / 2, hy = static_cast<int>(wy.size()) / 2;
  std::unique_ptr<float[]> out(new (std::nothrow) float[static_cast<size_t>(mx) * my]);
  if (out != nullptr) {
    for (int j = 0; j < my; ++j) {
      const int cy = ny / 2 - b * (my / 2) + b * j;
      for (int i = 0; i < mx; ++i) {
        const int cx = nx / 2 - a * (mx / 2) + a * i;
        float sum = 0.0f;  // single precision, as the footprint sums are specified
        for (int v = -hy; v <= hy; ++v) {
          const int r = cy + v;
          if (r < 0 || r >= ny) continue;  // samples outside the input count as 0
          for (int u = -hx; u <= hx; ++u) {
            const int c = cx + u;
            if (c < 0 || c >= nx) continue;
            sum += wx[static_cast<size_t>(u + hx)] * wy[static_cast<size_t>(v + hy)] *
                   fdata[static_cast<size_t>(r) * nx + c];
          }
        }
        out[static_cast<size_t>(j) * mx + i] = sum;
      }
    }
  }
  ReplacePixels(std::move(out), mx, my, code::kResampleMemory);
}

void OutputPSF::Normalize() {
  Stat.PrintMessage(this, "Normalizing input data for the PSF");
  float sum = 0.0f;
  for (int i = 0; i < nx * ny; ++i) sum += fdata[i];
  if (sum == 0.0f) {
    Stat.PrintErrorMessage(this, "PSF data norm = 0", code::kNormZero);
    return;
  }
  const float scale = static_cast<float>(1.0 / sum);
  for (int i = 0; i < nx * ny; ++i) fdata[i] *= scale;
}

void OutputPSF::TestProduct() {
  const int n = nx * ny;
  std::printf("to terminate ix should be greater than %d\n", n);
  for (;;) {
    std::printf("give the shift\n");
    int sx = 0, sy = 0;
    if (std::scanf("%d %d", &sx, &sy) != 2 || sx > n) return;
    double sum = 0.0;
    for (int y = 0; y < ny; ++y) {
      for (int x = 0; x < nx; ++x) {
        const int px = x + sx, py = y + sy;
        if (px < 0 || px >= nx || py < 0 || py >= ny) continue;
        sum += static_cast<double>(fdata[y * nx + x]) * fdata[py * nx + px];
      }
    }
    std::printf("%f\n", sum);
  }
}

}  // namespace starodds
