// The thresholds of an ordinary image: the mean plus a multiple of the
// standard deviation of its finite pixels, clipped at the cut up to ten
// times while the cut keeps falling. Sums are formed in double.
#include <cmath>
#include <cstdio>
#include <limits>

#include "frametools/hitscan/hitscan.h"

namespace hitscan {

namespace {

struct Moments {
  long n = 0;
  double mean = 0.0;
  double sigma = 0.0;
};

// Mean and standard deviation of the finite pixels at or below `cut`.
Moments moments(const float* pixels, int count, double cut) {
  double sum = 0.0, squares = 0.0;
  long n = 0;
  for (int i = 0; i < count; ++i) {
    const double v = pixels[i];
    if (std::isnan(v) || !(v <= cut)) continue;
    sum += v;
    squares += v * v;
    ++n;
  }
  Moments m;
  m.n = n;
  m.mean = sum / static_cast<double>(n);
  double variance = squares / static_cast<double>(n) - m.mean * m.mean;
  if (variance < 0.0) {
    std::printf("variance is still < 0 , setting to 0\n");
    variance = 0.0;
  }
  m.sigma = std::sqrt(variance);
  return m;
}

}  // namespace

void GetThreshold(const float* pixels, int count, double* segmentation, double* radhit) {
  const double k1 = *segmentation;
  const double k2 = *radhit;
  constexpr double kAll = std::numeric_limits<double>::infinity();
  Moments m = moments(pixels, count, kAll);
  if (m.n == 0) {
    *segmentation = std::numeric_limits<double>::quiet_NaN();
    return;
  }
  double cut = m.mean + k1 * m.sigma;
  double clipped_cut = cut;
  for (int pass = 1; pass <= 10; ++pass) {
    m = moments(pixels, count, cut);
    clipped_cut = m.mean + k1 * m.sigma;
    if (pass > 9 || !(clipped_cut < cut)) break;
    cut = clipped_cut;
  }
  *segmentation = clipped_cut;
  *radhit = m.mean + k2 * m.sigma;
}

}  // namespace hitscan
