#include "outliers/common/stack_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace {

// Ascending, NaN last: the order qsort with Compare gives a stack without
// NaN, and a strict weak order whatever the values.
bool ascending(double a, double b) {
  if (std::isnan(a)) return false;
  if (std::isnan(b)) return true;
  return a < b;
}

// The median rule over sorted values: element i of m = n - bias, or the
// mean of elements i - 1 and i for even m.
double middle(const double* sorted, int m) {
  const int i = m / 2;
  return (m % 2 == 1) ? sorted[i] : (sorted[i] + sorted[i - 1]) * 0.5;
}

// The absolute deviations of sorted values from `centre`, in ascending
// order: the values below the centre, walked down, and those from it on,
// walked up, are two ascending runs, merged. A NaN (sorted last) makes the
// runs unordered, so then they are sorted whole.
void sorted_deviations(const double* sorted, int n, double centre, double* dev) {
  if (std::isnan(sorted[n - 1])) {
    for (int k = 0; k < n; ++k) dev[k] = std::fabs(sorted[k] - centre);
    std::sort(dev, dev + n, ascending);
    return;
  }
  int up = static_cast<int>(std::lower_bound(sorted, sorted + n, centre) - sorted);
  int down = up - 1;
  for (int k = 0; k < n; ++k) {
    const bool take_down = up >= n || (down >= 0 && centre - sorted[down] < sorted[up] - centre);
    dev[k] = take_down ? centre - sorted[down--] : sorted[up++] - centre;
  }
}

struct Moments {
  int count = 0;
  double sum = 0.0, squares = 0.0;

  void add(double v) {
    ++count;
    sum += v;
    squares += v * v;
  }
  double mean() const { return sum / count; }
  // Mean of squares less squared mean; rounding can take it below 0.
  double variance() const { return squares / count - mean() * mean(); }
};

// Valid values of [lo, hi] (closed).
Moments inside(const double* values, int n, double lo, double hi) {
  Moments m;
  for (int k = 0; k < n; ++k) {
    const double v = values[k];
    if (!std::isnan(v) && v >= lo && v <= hi) m.add(v);
  }
  return m;
}

double clipped_variance(const Moments& m) {
  double var = m.variance();
  if (var < 0.0) {
    std::printf("variance is still < 0 , setting to 0\n");
    var = 0.0;
  }
  return var;
}

// The closest pair of valid values `step` apart narrows *gap and sets *centre.
void closest_pairs(const double* values, int n, int step, double* gap, double* centre) {
  for (int k = step; k < n; ++k) {
    const double a = values[k], b = values[k - step];
    if (std::isnan(a) || std::isnan(b)) continue;
    const double d = std::fabs(a - b);
    if (d > 0.0 && d < *gap) {
      *gap = d;
      *centre = (a + b) * 0.5;
    }
  }
}

// The absolute deviations from `centre` of sorted values without NaN, as
// two ascending runs (those below the centre walked down, those from it on
// walked up; the values of sorted_deviations()), and element k of their
// merge found by bisection instead of merging.
class SortedDeviations {
 public:
  SortedDeviations(const double* sorted, int n, double centre)
      : sorted_(sorted), centre_(centre),
        below_(static_cast<int>(std::lower_bound(sorted, sorted + n, centre) - sorted)),
        above_(n - below_) {}

  double element(int k) const {
    // Take a from the run below and k + 1 - a from the run above: the least
    // a for which the next value below is no smaller than the last above.
    int lo = std::max(0, k + 1 - above_), hi = std::min(k + 1, below_);
    while (lo < hi) {
      const int a = (lo + hi) / 2;
      if (down(a) < up(k - a)) {
        lo = a + 1;
      } else {
        hi = a;
      }
    }
    const int b = k + 1 - lo;
    if (lo == 0) return up(b - 1);
    if (b == 0) return down(lo - 1);
    return std::max(down(lo - 1), up(b - 1));
  }

 private:
  double down(int t) const { return centre_ - sorted_[below_ - 1 - t]; }
  double up(int t) const { return sorted_[below_ + t] - centre_; }

  const double* sorted_;
  double centre_;
  int below_, above_;
};

// GetMedianMAD of n >= 2 values already in ascending order, without NaN:
// no sort, and the middle deviations found without merging the runs.
void sorted_median_mad(const double* sorted, int n, int bias, double* median, double* mad) {
  const int m = n - std::clamp(bias, 0, n - 1);
  *median = middle(sorted, m);
  const SortedDeviations dev(sorted, n, *median);
  const int i = m / 2;
  const double upper = dev.element(i);
  *mad = ((m % 2 == 1) ? upper : (upper + dev.element(i - 1)) * 0.5) * kMadScale;
}

// The rest of GetBoxStats once the box median and MAD are known.
void judge_by_box(double median, double mad, ModuleStatus* status, double* stack, int n,
                  double* centre, double* spread, StackScratch* scratch) {
  for (int k = 0; k < n; ++k) {
    if (stack[k] >= median - mad && stack[k] <= median + mad) {
      *centre = median;
      *spread = mad;
      return;
    }
  }
  if (n < 3) {
    status->code = -1;
    return;
  }
  if (GetMedianMAD(stack, n, 0, centre, spread, scratch) != 0) {
    status->code = module_code(kStackFunction, kStackMsgMedian);
  }
}

}  // namespace

int Compare(const void* a, const void* b) {
  const double x = *static_cast<const double*>(a);
  const double y = *static_cast<const double*>(b);
  if (x > y) return 1;
  if (x < y) return -1;
  return 0;
}

int GetMedianMAD(double* values, int n, int bias, double* median, double* mad,
                 StackScratch* scratch) {
  if (n <= 0) {
    std::printf("Illegal Array size in MedianMAD %d\n", n);
    return 1;
  }
  if (n == 1) {
    *median = values[0];
    *mad = std::numeric_limits<double>::quiet_NaN();
    return 0;
  }
  std::sort(values, values + n, ascending);
  const int m = n - std::clamp(bias, 0, n - 1);
  *median = middle(values, m);
  StackScratch local;
  std::vector<double>& dev = scratch != nullptr ? scratch->deviations : local.deviations;
  try {
    dev.resize(static_cast<std::size_t>(n));
  } catch (const std::bad_alloc&) {
    std::printf("memory allocation failed in Median_MAD\n");
    return 2;
  }
  sorted_deviations(values, n, *median, dev.data());
  *mad = middle(dev.data(), m) * kMadScale;
  return 0;
}

int GetBetterThreshold(const double* values, int n, double* centre, double* spread) {
  if (n <= 1) {
    *centre = (n == 1) ? values[0] : 0.0;
    *spread = 0.0;
    return 0;
  }
  double gap = 1.0e7;
  closest_pairs(values, n, 1, &gap, centre);
  closest_pairs(values, n, 2, &gap, centre);
  constexpr int kMaxWidenings = 10000;
  Moments m;
  for (int step = 1;; ++step) {
    m = inside(values, n, *centre - n * gap, *centre + n * gap);
    if (m.count >= n / 2) break;
    if (step >= kMaxWidenings) return 1;
    gap *= 2.0;
  }
  *centre = m.mean();
  *spread = std::sqrt(std::max(m.variance(), 0.0));
  return 0;
}

void GetThreshold(const double* values, int n, double a, double b, double* mean, double* sigma) {
  if (n <= 1) {
    *mean = (n == 1) ? values[0] : 0.0;
    *sigma = 0.0;
    return;
  }
  const double inf = std::numeric_limits<double>::infinity();
  const Moments all = inside(values, n, -inf, inf);
  if (all.count > 0) {
    const double mu = all.mean();
    const double sd = std::sqrt(clipped_variance(all));
    const Moments kept = inside(values, n, mu - b * sd, mu + a * sd);
    if (kept.count > 0) {
      *mean = kept.mean();
      *sigma = std::sqrt(clipped_variance(kept));
      return;
    }
  }
  *mean = values[n / 2];
  *sigma = (n / 2 + 1 < n) ? values[n / 2 + 1] : 0.0;
}

void GetPixStats(const StackSettings& settings, const StackContext& ctx, ModuleStatus* status,
                 double* stack, int n, double* centre, double* spread, StackScratch* scratch) {
  *centre = 0.0;
  *spread = 0.0;
  switch (settings.thresh_option) {
    case 1:
      if (GetMedianMAD(stack, n, ctx.median_bias, centre, spread, scratch) != 0) {
        status->code = module_code(kStackFunction, kStackMsgMedian);
        return;
      }
      break;
    case 2:
      if (GetBetterThreshold(stack, n, centre, spread) != 0) {
        std::printf("Max Iterations reached in threshold computation \n");
        status->code = module_code(kStackFunction, kStackMsgIterations);
        return;
      }
      break;
    case 3:
      GetThreshold(stack, n, settings.top, settings.bottom, centre, spread);
      break;
    default:
      break;
  }
  if (!ctx.use_unc || n < 3) return;
  if (n < settings.min_pix_num || ctx.unc_floor > *spread) *spread = ctx.unc_floor;
}

void GetBoxStats(const StackContext& ctx, ModuleStatus* status, double* stack, int n,
                 double* box, int box_count, double* centre, double* spread,
                 StackScratch* scratch) {
  *centre = 0.0;
  *spread = 0.0;
  double median = 0.0, mad = 0.0;
  if (GetMedianMAD(box, box_count, ctx.median_bias, &median, &mad, scratch) != 0) {
    status->code = module_code(kStackFunction, kStackMsgMedian);
    return;
  }
  judge_by_box(median, mad, status, stack, n, centre, spread, scratch);
}

void GetBoxStatsSorted(const StackContext& ctx, ModuleStatus* status, double* stack, int n,
                       const double* sorted_box, int box_count, double* centre, double* spread,
                       StackScratch* scratch) {
  *centre = 0.0;
  *spread = 0.0;
  double median = 0.0, mad = 0.0;
  if (box_count < 2) {
    double one[1] = {box_count == 1 ? sorted_box[0] : 0.0};
    if (GetMedianMAD(one, box_count, ctx.median_bias, &median, &mad, scratch) != 0) {
      status->code = module_code(kStackFunction, kStackMsgMedian);
      return;
    }
  } else {
    sorted_median_mad(sorted_box, box_count, ctx.median_bias, &median, &mad);
  }
  judge_by_box(median, mad, status, stack, n, centre, spread, scratch);
}
