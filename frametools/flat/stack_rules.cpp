// Each pixel of the stack: its valid values gathered and sorted, then the
// median or the trimmed average with an uncertainty, and the coverage.
#include <algorithm>
#include <cmath>
#include <limits>

#include "frametools/flat/flat.h"

namespace flat {

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Stacks of a few dozen values sort fastest by insertion; longer ones by
// std::sort. Both order by value, as `compare` does.
constexpr int kInsertionLimit = 48;

void sort_values(float* v, int m) {
  if (m > kInsertionLimit) {
    std::sort(v, v + m);
    return;
  }
  for (int i = 1; i < m; ++i) {
    const float x = v[i];
    int j = i - 1;
    for (; j >= 0 && v[j] > x; --j) v[j + 1] = v[j];
    v[j + 1] = x;
  }
}

// The median; the uncertainty is the full width of the central 68 per
// cent, v[m/2 + h] - v[m/2 - h] with h = (int)(0.34 m), or the whole range
// when h is 0 (0 for one value).
void median_rule(const float* v, int m, float* value, float* uncertainty) {
  if (m == 0) {
    *value = *uncertainty = kNaN;
    return;
  }
  const int h = static_cast<int>(m * 0.34);
  *value = m % 2 == 1 ? v[m / 2] : static_cast<float>((v[m / 2 - 1] + v[m / 2]) * 0.5);
  *uncertainty = h >= 1 ? v[m / 2 + h] - v[m / 2 - h] : v[m - 1] - v[0];
}

// The mean and standard deviation of v[lower] .. v[upper - 1], summed in
// double. With no value between the bounds the pixel takes the one value
// v[upper] (the last value when upper is m), which has no spread.
void trimmed_rule(const float* v, int m, const StackRule& rule, float* value,
                  float* uncertainty) {
  if (m == 0) {
    *value = *uncertainty = kNaN;
    return;
  }
  const int upper = static_cast<int>((1.0 - rule.top) * m);
  const int lower = static_cast<int>(m * rule.bottom);
  if (upper <= lower) {
    *value = v[std::min(upper, m - 1)];
    *uncertainty = 0.0f;
    return;
  }
  double sum = 0.0, squares = 0.0;
  for (int i = lower; i < upper; ++i) {
    sum += v[i];
    squares += static_cast<double>(v[i]) * v[i];
  }
  const int k = upper - lower;
  const double mean = sum / k;
  *value = static_cast<float>(mean);
  *uncertainty = static_cast<float>(std::sqrt(squares / k - mean * mean));
}

}  // namespace

int compare(const void* a, const void* b) {
  const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}

void stack_pixels(const std::vector<const float*>& planes, size_t pixels, const StackRule& rule,
                  float* work, float* value, float* uncertainty, int* coverage) {
  const size_t n = planes.size();
  for (size_t j = 0; j < pixels; ++j) {
    int m = 0;
    for (size_t i = 0; i < n; ++i) {
      const float x = planes[i][j];
      if (!std::isnan(x)) work[m++] = x;
    }
    sort_values(work, m);
    if (rule.median) {
      median_rule(work, m, &value[j], &uncertainty[j]);
    } else {
      trimmed_rule(work, m, rule, &value[j], &uncertainty[j]);
    }
    coverage[j] = m;
  }
}

}  // namespace flat
