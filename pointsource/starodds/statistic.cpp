// The matched-filter statistic of every pixel: sums over the kernel's
// window, with the image reflected about its edge pixels.
//
// The window of pixel (x, y) is visited row by row, as the kernel index
// runs, and each pixel's sums are accumulated in double in exactly that
// order. The work is arranged across pixels instead: for one kernel
// sample, the sums of a block of pixels of one row advance together, which
// reads the image rows contiguously (each row extended by its reflected
// borders once) and leaves every pixel's own order of addition unchanged.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "pixcore/fits_output_image.h"
#include "pixcore/float_input_image.h"
#include "pixcore/masks.h"
#include "pixcore/status.h"
#include "pointsource/starodds/starodds.h"

namespace starodds {

namespace {

using pixcore::object;

// The pixels of one block share these: small enough for the first cache.
// Every block is whole (the padded rows reach past the last block), so the
// inner loop's count is this constant, which lets the compiler turn it
// into vector instructions without a scalar remainder.
constexpr int kBlock = 256;

enum class Sums { kInternal, kExternal, kExternalWithB };

// Index r reflected about the edge pixels of 0 .. n-1 without repeating
// them: -1 reads 1, n reads n - 2. Valid for -n < r < 2n - 1.
int reflect(int r, int n) { return r < 0 ? -r : (r >= n ? 2 * n - r - 2 : r); }

// The width of a padded row: whole blocks and the two reflected borders.
int padded_width(int nx, int hx) { return (nx + kBlock - 1) / kBlock * kBlock + 2 * hx; }

// An image with every row extended by hx reflected columns at each end:
// column c of the image (-hx <= c < nx + hx) is element c + hx of its row;
// the columns after those, up to the padded width, hold 0. Each element is
// value(i) of the image's pixel i.
template <class T, class Value>
std::vector<T> padded_rows(int nx, int ny, int hx, Value value) {
  const int width = padded_width(nx, hx);
  std::vector<T> out(static_cast<size_t>(width) * ny, T(0));
  for (int y = 0; y < ny; ++y) {
    T* row = out.data() + static_cast<size_t>(y) * width;
    for (int c = -hx; c < nx + hx; ++c) row[c + hx] = value(y * nx + reflect(c, nx));
  }
  return out;
}

// A rejected pixel (weight -1, or any weight not above 0) drops out of the
// sums instead of subtracting from them.
double usable_weight(float w) { return w > 0.0f ? w : 0.0; }

// The three sums of a block of pixels: internal R = sum d k, S = sum d^2;
// external R = sum (d w) k, A = sum k^2 w and, with option 2, B = sum
// (d w)^2. The external sums read d w and w, held in double (the product
// of two floats is exact there).
struct Accumulators {
  double r[kBlock], s[kBlock], b[kBlock];
  void clear() {
    std::fill_n(r, kBlock, 0.0);
    std::fill_n(s, kBlock, 0.0);
    std::fill_n(b, kBlock, 0.0);
  }
};

void add_sample(const float* __restrict d, double k, Accumulators& acc) {
  double* __restrict r = acc.r;
  double* __restrict s = acc.s;
  for (int x = 0; x < kBlock; ++x) {
    const double dv = d[x];
    r[x] += dv * k;
    s[x] += dv * dv;
  }
}

template <Sums kSums>
void add_sample(const double* __restrict dw, const double* __restrict w, double k,
                Accumulators& acc) {
  double* __restrict r = acc.r;
  double* __restrict s = acc.s;
  double* __restrict b = acc.b;
  const double k2 = k * k;
  for (int x = 0; x < kBlock; ++x) {
    r[x] += dw[x] * k;
    s[x] += k2 * w[x];
    if constexpr (kSums == Sums::kExternalWithB) b[x] += dw[x] * dw[x];
  }
}

struct Statistic {
  double kernel_norm = 0.0;  // K = sum k^2
  double noise_power = 0.0;  // N

  template <Sums kSums>
  float value(const Accumulators& acc, int x) const {
    const double r = acc.r[x];
    if constexpr (kSums == Sums::kInternal) {
      const double sn = acc.s[x] * noise_power;
      return r > 0.0 && sn > 0.0 ? static_cast<float>((r * r / kernel_norm / 2.0) / std::sqrt(sn))
                                 : -1.0f;
    } else {
      const double b = kSums == Sums::kExternalWithB ? acc.b[x] : 1.0;
      if (!(r > 0.0 && b > 0.0)) return -1.0f;
      double v = r * r * 0.5 / acc.s[x];
      if constexpr (kSums == Sums::kExternalWithB) v /= std::sqrt(b);
      return static_cast<float>(v);
    }
  }
};

// The statistic of every pixel of the map that is not NaN. `d` and `w` are
// the padded image (d w for the external sums) and weights (not used by
// the internal sums).
template <Sums kSums, class T>
void correlate(const std::vector<T>& d, const std::vector<double>& w, pixcore::Image& kernel,
               pixcore::FitsOutputImage& map, const Statistic& statistic) {
  const int nx = map.getX(), ny = map.getY();
  const int kx = kernel.getX(), ky = kernel.getY(), hx = kx / 2, hy = ky / 2;
  const int width = padded_width(nx, hx);
  Accumulators acc;
  for (int y = 0; y < ny; ++y) {
    float* out = map.fdata + static_cast<size_t>(y) * nx;
    for (int x0 = 0; x0 < nx; x0 += kBlock) {
      const int n = std::min(kBlock, nx - x0);
      acc.clear();
      for (int j = 0; j < ky; ++j) {
        const size_t row = static_cast<size_t>(reflect(y - hy + j, ny)) * width + x0;
        for (int i = 0; i < kx; ++i) {
          const double k = kernel.fdata[static_cast<size_t>(j) * kx + i];
          if constexpr (kSums == Sums::kInternal) {
            add_sample(d.data() + row + i, k, acc);
          } else {
            add_sample<kSums>(d.data() + row + i, w.data() + row + i, k, acc);
          }
        }
      }
      for (int x = 0; x < n; ++x) {
        if (!std::isnan(out[x0 + x])) out[x0 + x] = statistic.value<kSums>(acc, x);
      }
    }
  }
}

void announce() {
  if (object::Stat.verbose) std::printf("computing probability \n");
}

}  // namespace

void ComputeProbability(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                        pixcore::OutputImage& kernel, double noise_power) {
  announce();
  Statistic statistic;
  statistic.noise_power = noise_power;
  for (int m = 0; m < kernel.getX() * kernel.getY(); ++m) {
    statistic.kernel_norm += static_cast<double>(kernel.fdata[m]) * kernel.fdata[m];
  }
  if (noise_power <= 0.0 || statistic.kernel_norm <= 0.0) {
    object::Stat.PrintErrorMessage(1, "noise power or psf norm is non-positive",
                                   code::kNotPositive);
    return;
  }
  const float* image = input.fdata;
  const std::vector<float> d = padded_rows<float>(input.getX(), input.getY(), kernel.getX() / 2,
                                                  [image](int i) { return image[i]; });
  correlate<Sums::kInternal>(d, {}, kernel, map, statistic);
}

void ComputeProbability(pixcore::FloatInputImage& input, pixcore::FitsOutputImage& map,
                        pixcore::OutputImage& kernel, pixcore::SigmaMask& weights, int option) {
  announce();
  const int nx = input.getX(), ny = input.getY(), hx = kernel.getX() / 2;
  const float* image = input.fdata;
  const float* weight = weights.fdata;
  const std::vector<double> dw = padded_rows<double>(nx, ny, hx, [image, weight](int i) {
    return static_cast<double>(image[i]) * usable_weight(weight[i]);
  });
  const std::vector<double> w =
      padded_rows<double>(nx, ny, hx, [weight](int i) { return usable_weight(weight[i]); });
  if (option == 2) {
    correlate<Sums::kExternalWithB>(dw, w, kernel, map, Statistic());
  } else {
    correlate<Sums::kExternal>(dw, w, kernel, map, Statistic());
  }
}

void ComputeNoisePower(double* power, pixcore::FloatInputImage& input) {
  double sum = 0.0;
  long count = 0;
  for (int i = 0; i < input.getX() * input.getY(); ++i) {
    const double v = input.fdata[i];
    if (v < 0.0) {
      sum += v * v;
      ++count;
    }
  }
  if (count == 0) {
    object::Stat.PrintErrorMessage(1, "calculated noise power is zero", code::kNoisePowerZero);
    return;
  }
  *power = sum / static_cast<double>(count);
}

}  // namespace starodds
