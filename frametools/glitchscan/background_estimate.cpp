// The robust background estimate: a window about the closest pair of
// storage neighbours, doubled until it holds half the values.
#include <cmath>
#include <limits>

#include "frametools/glitchscan/glitchscan.h"

namespace glitchscan {

namespace {

constexpr double kFirstGap = 10000.0;
constexpr int kMaxDoublings = 10000;

struct Seed {
  double centre = std::numeric_limits<double>::quiet_NaN();
  double gap = kFirstGap;
  bool found = false;
};

// The pairs (values[i], values[i - distance]) in storage order: the first
// pair of the smallest non-zero gap below the seed's sets its centre.
void closest_pair(const float* values, int n, int distance, Seed* seed) {
  for (int i = distance; i < n; ++i) {
    const double a = values[i];
    const double b = values[i - distance];
    const double d = std::fabs(a - b);  // NaN when either is NaN: never below
    if (d < seed->gap && d > 0.0) {     // rarely true: the test order keeps it predictable
      seed->gap = d;
      seed->centre = (a + b) * 0.5;
      seed->found = true;
    }
  }
}

struct Window {
  long count = 0;
  double sum = 0.0;
  double sum2 = 0.0;
};

// Count, sum and sum of squares of the values within [lo, hi] (NaN never).
// Without branches, as NaN pixels fall at random: a value outside adds 0.
Window window_sums(const float* values, int n, double lo, double hi) {
  Window w;
  for (int i = 0; i < n; ++i) {
    const double v = values[i];
    const bool inside = v >= lo && v <= hi;
    w.count += inside;
    w.sum += inside ? v : 0.0;
    w.sum2 += inside ? v * v : 0.0;
  }
  return w;
}

// The values the window can ever hold: all but NaN.
long non_nan_count(const float* values, int n) {
  long count = 0;
  for (int i = 0; i < n; ++i) count += !std::isnan(values[i]);
  return count;
}

double first_finite(const float* values, int n) {
  for (int i = 0; i < n; ++i) {
    if (std::isfinite(values[i])) return values[i];
  }
  return std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

int GetBetterThreshold(const float* values, int n, double* mean, double* sigma) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  *mean = nan;
  *sigma = nan;
  if (n < 2) return 0;
  const double first = first_finite(values, n);
  if (std::isnan(first)) return 0;
  const long usable = non_nan_count(values, n);
  Seed seed;
  closest_pair(values, n, 1, &seed);
  closest_pair(values, n, 2, &seed);
  if (!seed.found) seed.centre = first;
  // A frame more than half NaN never fills n/2: the doubling also ends
  // once the window holds every value it could, as later windows hold the
  // same values.
  Window w;
  double gap = seed.gap;
  for (int r = 0; r < kMaxDoublings; ++r) {
    const double half_width = static_cast<double>(n) * gap;
    w = window_sums(values, n, seed.centre - half_width, seed.centre + half_width);
    gap *= 2.0;
    if (w.count >= n / 2 || w.count == usable) break;
  }
  *mean = w.sum / static_cast<double>(w.count);
  const double variance = w.sum2 / static_cast<double>(w.count) - *mean * *mean;
  *sigma = std::sqrt(variance > 0.0 ? variance : 0.0);
  return 0;
}

}  // namespace glitchscan
