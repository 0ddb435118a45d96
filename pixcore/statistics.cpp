/*
 * Computes means, robust statistics and index sorts over plain arrays, with templates serving the
 * float, double and integer overloads. Median, scaled deviation, outlier marks and mode share one
 * path: sorted_copy orders a private copy with NaN last, and median_of_sorted and mad_of_sorted
 * read that copy, so the caller's values stay as they were. A failed allocation or a bad mode
 * fraction goes to end_run, which sets the code in the shared status record and calls its Exit.
 * The index sort stands apart: it moves key numbers instead of keys, partitioning long ranges
 * before one insertion pass over the whole range.
 */
#include "pixcore/statistics.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "pixcore/object.h"
#include "pixcore/status.h"
#include "support/polygon/nanvalue.h"

namespace pixcore {

namespace {

// Overloaded on the value type, so the templates below get the matching NaN test for float and
// double.
bool is_blank(float v) { return iznanf(v) != 0; }
bool is_blank(double v) { return iznand(v) != 0; }

// Ends the run through the status record with exit status 1 after `text`:
// the run log is still written. Returns only if the log writer is already
// running.
void end_run(char const* text) {
  std::printf("%s", text);
  // The code must be non-zero before the call, because Exit returns to its caller when it is 0.
  object::Stat.code = 1;
  object::Stat.Exit();
}

bool mean_arguments_ok(const void* values, int n) {
  // Size is tested before the pointer, so a null array with n = 0 is reported as zero size. A
  // negative n with a non-null array is refused without a message.
  if (n == 0) {
    std::printf("request to compute mean of a zero size array can not be fulfilled\n");
    return false;
  }
  if (values == nullptr) {
    std::printf("request to compute mean of a NULL array can not be fulfilled\n");
    return false;
  }
  return n > 0;
}

bool variance_arguments_ok(const void* values, int n) {
  if (n == 0) {
    std::printf("request to compute variance of a zero size array can not be fulfilled\n");
    return false;
  }
  if (values == nullptr) {
    std::printf("request to compute variance of a NULL array can not be fulfilled\n");
    return false;
  }
  return n > 0;
}

template <class T>
T float_mean(const T* values, int n) {
  if (!mean_arguments_ok(values, n)) return 0;
  double sum = 0.0;
  int count = 0;
  for (int i = 0; i < n; ++i) {
    // A NaN enters neither the sum nor the divisor: {1, NaN, 3} gives 4 / 2 = 2.
    if (is_blank(values[i])) continue;
    sum += values[i];
    ++count;
  }
  if (count == 0) return std::numeric_limits<T>::quiet_NaN();
  return static_cast<T>(sum / count);
}

template <class T>
T integer_mean(const T* values, int n) {
  if (!mean_arguments_ok(values, n)) return 0;
  // Fewer than 2^31 values of magnitude up to 2^31 stay below 2^62, so this sum cannot overflow.
  // The division truncates: -1 and -2 give -3 / 2 = -1.
  int64_t sum = 0;
  for (int i = 0; i < n; ++i) sum += values[i];
  return static_cast<T>(sum / n);
}

template <class T>
double mean_of_squares(const T* values, int n) {
  if (!variance_arguments_ok(values, n)) return 0.0;
  double sum = 0.0;
  // Both factors are widened before multiplying, since the square of an int such as 50000 already
  // exceeds the int range.
  for (int i = 0; i < n; ++i) sum += static_cast<double>(values[i]) * static_cast<double>(values[i]);
  return sum / n;
}

// Ascending with NaN last: a strict weak ordering, as std::sort requires.
template <class T>
bool less_nan_last(T a, T b) {
  // A NaN is less than nothing, not even another NaN, so all NaNs rank as equal. Plain < would
  // make a NaN equivalent to every number and break the ordering.
  if (is_blank(a)) return false;
  if (is_blank(b)) return true;
  return a < b;
}

// A sorted copy of the n values; on a failed allocation the run ends with
// `failure` (and an empty copy is returned should the run go on).
template <class T>
std::vector<T> sorted_copy(const T* values, int n, char const* failure) {
  std::vector<T> s;
  try {
    s.assign(values, values + n);
  } catch (const std::bad_alloc&) {
    end_run(failure);
    // Reached only when Exit came back. Callers must accept the empty copy: the median is then
    // NaN, the MAD 0, and the mode search is skipped.
    return {};
  }
  std::sort(s.begin(), s.end(), less_nan_last<T>);
  return s;
}

template <class T>
T median_of_sorted(const std::vector<T>& s) {
  const size_t n = s.size();
  if (n == 0) return std::numeric_limits<T>::quiet_NaN();
  // For {1, 2, 4, 8} h is 2 and the result is (2 + 4) / 2 = 3; for an odd count h is the middle
  // itself.
  const size_t h = n / 2;
  if (n % 2 == 1) return s[h];
  return static_cast<T>((s[h - 1] + s[h]) * 0.5);
}

// The median absolute deviation from m of the sorted values, unscaled: the
// deviations grow outward from the middle on each side, so their order
// statistics come from merging the two sides (ties go to the left).
template <class T>
T mad_of_sorted(const std::vector<T>& s, T m) {
  const long n = static_cast<long>(s.size());
  if (n <= 1) return 0;
  const long h = n / 2;
  // Stands in for the deviation of a side that has run out, so the merge goes on with the other
  // side.
  const T none = std::numeric_limits<T>::infinity();
  long left = h - 1;
  // For odd n the middle element is left out of both sides, as its deviation from the median is 0
  // and counts as the smallest.
  long right = n % 2 == 1 ? h + 1 : h;
  auto dl = [&] { return left >= 0 ? static_cast<T>(m - s[left]) : none; };
  auto dr = [&] { return right < n ? static_cast<T>(s[right] - m) : none; };
  auto take = [&] {
    if (dl() <= dr()) --left;
    else ++right;
  };
  // Discards the deviations below the middle ones. For {1, 2, 4, 8, 16} with m = 4, one step drops
  // the 2 on the left; the next smallest, 3 against 4, is the answer, the middle of 0, 2, 3, 4,
  // 12.
  for (long k = 0; k < h - 1; ++k) take();
  if (n % 2 == 1) return std::min(dl(), dr());
  // An even count averages the two middle deviations: {1, 2, 4, 8} with m = 3 has 1, 1, 2, 5,
  // giving (1 + 2) / 2 = 1.5.
  const T first = std::min(dl(), dr());
  take();
  const T second = std::min(dl(), dr());
  return static_cast<T>((first + second) * 0.5);
}

template <class T>
void median_mad(const T* values, int n, T* median, T* mad, char const* failure) {
  // Either output pointer may be null; a null mad also saves the merge.
  if (n < 1 || values == nullptr) {
    if (median) *median = std::numeric_limits<T>::quiet_NaN();
    if (mad) *mad = std::numeric_limits<T>::quiet_NaN();
    return;
  }
  const std::vector<T> s = sorted_copy(values, n, failure);
  const T m = median_of_sorted(s);
  if (median) *median = m;
  // The factor 1.4826 makes the MAD comparable to a standard deviation for normally distributed
  // data.
  if (mad) *mad = static_cast<T>(static_cast<double>(mad_of_sorted(s, m)) * 1.4826);
}

template <class T>
void mark_outliers(const T* values, int n, T* median, T* mad, T a, T b, int* flags) {
  // Kept in locals because the limits are needed even when the caller passes null for median or
  // mad.
  T m = 0, d = 0;
  median_mad(values, n, &m, &d, "memory allocation failed in Median_MAD\n");
  if (median) *median = m;
  if (mad) *mad = d;
  if (flags == nullptr) return;
  // With median 10, mad 2, a = 3 and b = 2 the limits are 16 and 6. The comparisons are strict, so
  // values equal to a limit stay unmarked.
  const T high = static_cast<T>(m + a * d);
  const T low = static_cast<T>(m - b * d);
  for (int i = 0; i < n; ++i) {
    if (is_blank(values[i])) continue;
    // The mark is a change of sign, so it shows only on a non-zero flag, and marking the same
    // value again turns the flag back.
    if (values[i] > high || values[i] < low) flags[i] = -flags[i];
  }
}

template <class T>
int mode_of_window(const T* values, int n, T* mode, T fraction, bool print_k) {
  // Written as a negated range test so that a NaN fraction is rejected too.
  if (!(fraction > 0 && fraction <= 1)) {
    char text[128];
    std::snprintf(text, sizeof text, "fraction = %f is out of range 0-1\n", static_cast<double>(fraction));
    end_run(text);
    return 1;
  }
  if (n < 1 || values == nullptr) {
    if (mode) *mode = std::numeric_limits<T>::quiet_NaN();
    return 1;
  }
  const std::vector<T> s = sorted_copy(values, n, "memory allocation failed in ComputeMode\n");
  // Truncated: 10 values with fraction 0.45 give k = 4. A fraction of 1 gives k = n, which leaves
  // no window to compare, so the median is returned.
  const int k = static_cast<int>(n * fraction);
  if (print_k) std::printf("%d\n", k);
  int best = 0;
  if (k < n && !s.empty()) {
    T best_width = s[k] - s[0];
    for (int i = 0; i <= n - k - 1; ++i) {
      const T width = s[i + k] - s[i];
      // Strictly less keeps the earliest of equally narrow windows. A window reaching into the NaN
      // tail has a NaN width and is never chosen.
      if (width < best_width) {
        best_width = width;
        best = i;
      }
    }
  }
  // Index 0 means that no later window was narrower than the first, or that none were compared.
  if (best == 0) {
    if (mode) *mode = median_of_sorted(s);
    return 1;
  }
  // With best = 3 and k = 5, j is 5 and s[5] is taken; with k = 4 the mean of s[4] and s[5] is.
  const int j = best + k / 2;
  if (mode) *mode = k % 2 == 1 ? s[j] : static_cast<T>((s[j] + s[j - 1]) * 0.5);
  return 0;
}

}  // namespace

float compute_mean(float* values, int n) { return float_mean(values, n); }
double compute_mean(double* values, int n) { return float_mean(values, n); }
int compute_mean(int* values, int n) { return integer_mean(values, n); }
short compute_mean(short* values, int n) { return integer_mean(values, n); }

// The sum is kept in double and only the final result is narrowed.
float compute_variance(float* values, int n) { return static_cast<float>(mean_of_squares(values, n)); }
double compute_variance(double* values, int n) { return mean_of_squares(values, n); }
double compute_variance(int* values, int n) { return mean_of_squares(values, n); }
double compute_variance(short* values, int n) { return mean_of_squares(values, n); }

void normalize_data(float* values, int n) {
  if (n == 0) {
    std::printf("request to normalize a zero size array can not be fulfilled\n");
    return;
  }
  if (values == nullptr) {
    std::printf("request to normalize of a NULL array can not be fulfilled\n");
    return;
  }
  // The sum is completed before anything is divided, since the second loop overwrites the values
  // it was built from.
  double sum = 0.0;
  for (int i = 0; i < n; ++i) {
    if (!is_blank(values[i])) sum += values[i];
  }
  for (int i = 0; i < n; ++i) {
    if (!is_blank(values[i])) values[i] = static_cast<float>(values[i] / sum);
  }
}

void ComputeMedian(float* values, int n, float* median) {
  median_mad<float>(values, n, median, nullptr, "memory allocation failed in ComputeMedian\n");
}
void ComputeMedian(double* values, int n, double* median) {
  median_mad<double>(values, n, median, nullptr, "memory allocation failed in ComputeMedian\n");
}

void Median_MAD(float* values, int n, float* median, float* mad) {
  median_mad<float>(values, n, median, mad, "memory allocation failed in Median_MAD\n");
}
void Median_MAD(double* values, int n, double* median, double* mad) {
  median_mad<double>(values, n, median, mad, "memory allocation failed in Median_MAD\n");
}

void Mark_Outliers_Median_MAD(float* values, int n, float* median, float* mad, float a, float b,
                              int* flags) {
  mark_outliers<float>(values, n, median, mad, a, b, flags);
}
void Mark_Outliers_Median_MAD(double* values, int n, double* median, double* mad, double a,
                              double b, int* flags) {
  mark_outliers<double>(values, n, median, mad, a, b, flags);
}

int ComputeMode(float* values, int n, float* mode, float fraction) {
  return mode_of_window<float>(values, n, mode, fraction, false);
}
int ComputeMode(double* values, int n, double* mode, double fraction) {
  return mode_of_window<double>(values, n, mode, fraction, true);
}

void dsortp(double* keys, int first, int last, int* index) {
  if (index == nullptr) return;
  // The numbering starts as the identity, which dsortq then permutes; dsortq itself expects valid
  // key numbers already in place.
  for (int p = first; p <= last; ++p) index[p - 1] = p;
  dsortq(keys, first, last, index);
}

namespace {

// Index positions are 1-based: position p is index[p-1], naming key index[p-1].
struct IndexView {
  double* keys;
  int* index;
  double key(int p) const { return keys[index[p - 1] - 1]; }
  void swap(int p, int q) const { std::swap(index[p - 1], index[q - 1]); }
};

// Median-of-three quicksort partition of positions a..b (b - a > 9): the
// pivot is left at b-1; on return positions a..j hold keys <= pivot and
// i..b keys >= pivot, with i > j.
void partition(const IndexView& v, int a, int b, int* i_out, int* j_out) {
  const int mid = (a + b) / 2;
  // These three exchanges order the keys at a, mid and b. The one at a then stops the downward
  // scan and the pivot at b-1 the upward one, so neither loop needs a bounds test.
  if (v.key(mid) < v.key(a)) v.swap(mid, a);
  if (v.key(b) < v.key(a)) v.swap(b, a);
  if (v.key(b) < v.key(mid)) v.swap(b, mid);
  v.swap(mid, b - 1);
  const double pivot = v.key(b - 1);
  int i = a, j = b - 1;
  for (;;) {
    do ++i; while (v.key(i) < pivot);
    do --j; while (v.key(j) > pivot);
    // Both scans stop on keys equal to the pivot, so runs of equal keys are split between the
    // sides instead of piling up on one.
    if (i > j) break;
    v.swap(i, j);
  }
  *i_out = i;
  *j_out = j;
}

}  // namespace

void dsortq(double* keys, int first, int last, int* index) {
  if (keys == nullptr || index == nullptr || last <= first) return;
  const IndexView v{keys, index};
  if (last - first > 9) {
    // The smaller part is handled next, so the depth stays below log2 of the
    // count; 64 pairs is room to spare.
    int stack[64][2];
    int top = 0;
    stack[top][0] = first;
    stack[top][1] = last;
    ++top;
    while (top > 0) {
      --top;
      const int a = stack[top][0], b = stack[top][1];
      int i = 0, j = 0;
      partition(v, a, b, &i, &j);
      const bool left_larger = i - a > b - j;
      const int parts[2][2] = {{a, j}, {i, b}};
      // Each measure is the part's length, or one more when a key equal to the pivot lies between
      // j and i. For a = 1, b = 20, j = 11, i = 12 they are 11 and 9, so only 1..11 is pushed.
      const int measure[2] = {i - a, b - j};
      // The larger part is pushed first and so popped last.
      for (int k : {left_larger ? 0 : 1, left_larger ? 1 : 0}) {
        if (measure[k] > 10) {
          stack[top][0] = parts[k][0];
          stack[top][1] = parts[k][1];
          ++top;
        }
      }
    }
  }
  // Straight insertion finishes the short parts; equal keys keep their order.
  for (int p = first + 1; p <= last; ++p) {
    const int entry = index[p - 1];
    const double key = keys[entry - 1];
    int q = p - 1;
    // The strict comparison stops at an equal key. Keys {30, 10, 20} with index {1, 2, 3} end as
    // index {2, 3, 1}.
    while (q >= first && keys[index[q - 1] - 1] > key) {
      index[q] = index[q - 1];
      --q;
    }
    index[q] = entry;
  }
}

}  // namespace pixcore
