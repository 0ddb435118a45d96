#include "background/noisegauge/noisegauge_estimators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "support/polygon/nanvalue.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool ascending_nan_last(double a, double b) {
  if (iznand(a)) return false;
  return iznand(b) || a < b;
}

// The valid values of a sample, in their order; *bad the NaN count.
std::vector<double> valid_values(const double* sample, int n, int* bad) {
  std::vector<double> valid;
  valid.reserve(static_cast<std::size_t>(std::max(n, 0)));
  for (int i = 0; i < n; ++i) {
    if (!iznand(sample[i])) valid.push_back(sample[i]);
  }
  *bad = n - static_cast<int>(valid.size());
  return valid;
}

// The k-th smallest (k >= 1) of the union of two ascending sequences a and
// b, each given by its element function: a binary search over how many of
// the k come from a.
template <typename A, typename B>
double kth_of_two(A a, long na, B b, long nb, long k) {
  long lo = std::max(0L, k - nb);
  long length = std::min(k, na) - lo;
  // Too few from a while a's next element is below b's last one taken.
  // Written without branches: the comparison's outcome is unpredictable.
  while (length > 0) {
    const long half = length / 2;
    const long from_a = lo + half;
    const bool too_few = a(from_a) < b(k - from_a - 1);
    lo = too_few ? from_a + 1 : lo;
    length = too_few ? length - half - 1 : half;
  }
  const long from_a = lo;
  const long from_b = k - from_a;
  if (from_a == 0) return b(from_b - 1);
  if (from_b == 0) return a(from_a - 1);
  return std::max(a(from_a - 1), b(from_b - 1));
}

}  // namespace

double calculateSigma(double* sample, int n, int* bad) {
  const std::vector<double> valid = valid_values(sample, n, bad);
  const double m = static_cast<double>(valid.size());
  if (valid.size() < 2) return kNaN;
  double sum = 0.0;
  for (double v : valid) sum += v;
  const double mean = sum / m;
  double sum_d = 0.0;
  double sum_d2 = 0.0;
  for (double v : valid) {
    const double d = v - mean;
    sum_d += d;
    sum_d2 += d * d;
  }
  return std::sqrt((sum_d2 - sum_d * sum_d / m) / (m - 1.0));
}

double noisegauge_sn_factor(int m) {
  static const double kSmall[] = {1.0, 1.0, 0.743, 1.851, 0.954, 1.351, 0.993, 1.198, 1.005,
                                  1.131};
  if (m <= 9) return kSmall[std::max(m, 0)];
  return m % 2 == 1 ? m / (m - 0.9) : 1.0;
}

double calculateDataScale(double* sample, int n, int* bad) {
  std::vector<double> x = valid_values(sample, n, bad);
  const long m = static_cast<long>(x.size());
  if (m < 2) return 0.0;
  std::sort(x.begin(), x.end());
  // For x_i the distances to the values below it and above it are two
  // ascending sequences; with the zero distance to itself the high median
  // is their (m/2)-th smallest.
  std::vector<double> inner(static_cast<std::size_t>(m));
  const long k = m / 2;
  for (long i = 0; i < m; ++i) {
    const double xi = x[i];
    auto below = [&](long t) { return xi - x[i - 1 - t]; };
    auto above = [&](long t) { return x[i + 1 + t] - xi; };
    inner[i] = kth_of_two(below, i, above, m - 1 - i, k);
  }
  const long low_median = (m + 1) / 2 - 1;
  std::nth_element(inner.begin(), inner.begin() + low_median, inner.end());
  return 1.1926 * noisegauge_sn_factor(static_cast<int>(m)) * inner[low_median];
}

double calculateGaussDev(double* sample, int n, int* bad) {
  constexpr int kLastBin = 250;
  const std::vector<double> valid = valid_values(sample, n, bad);
  if (valid.empty()) return kNaN;
  const auto [lo_it, hi_it] = std::minmax_element(valid.begin(), valid.end());
  const double min = *lo_it;
  const double max = *hi_it;
  if (min == max) return 0.0;
  const double width = (max - min) / kLastBin;
  std::vector<double> bins;
  try {
    bins.assign(kLastBin + 1, 0.0);
  } catch (const std::bad_alloc&) {
    return -1.0;
  }
  for (double v : valid) {
    const double place = std::trunc((v - min) / width);
    if (place >= 0.0 && place <= kLastBin) bins[static_cast<int>(place)] += 1.0;
  }
  const double m = static_cast<double>(valid.size());
  double sum = 0.0;
  int lo = -1;
  int bin = 0;
  for (; bin <= kLastBin; ++bin) {
    sum += bins[bin] / m;
    if (lo < 0 && sum >= 0.5) lo = bin;
    if (sum >= 0.8413) break;
  }
  if (bin >= kLastBin) return 0.0;
  return (bin - lo) * width;
}

int sort(double* a, int n, int mode) {
  if (mode != 0 && mode != 1) return -1;
  double* first = a + mode;
  std::sort(first, first + std::max(n, 0), ascending_nan_last);
  return 0;
}

int TrimData(double* sample, int n, float fraction) {
  sort(sample, n, 0);
  const int kept = static_cast<int>(n * fraction);
  const int start = (n - kept) / 2;
  std::copy(sample + start, sample + start + kept, sample);
  return kept;
}

int calculateModel(const double* plane, double* noise, long count, const double gains[4],
                   const double* read_noise, double confusion_sigma) {
  for (long i = 0; i < count; ++i) {
    if (iznand(plane[i])) {
      noise[i] = kNaN;
      continue;
    }
    const double g = gains[i % 4];
    const double signal = plane[i] < 0.0 ? 0.0 : plane[i];
    const double c = confusion_sigma / g;
    const double rn = read_noise[i] / g;
    noise[i] = std::sqrt(c * c + rn * rn + signal / g);
  }
  return 0;
}
