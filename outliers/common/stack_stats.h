// Centre and spread of a stack of values: the regridded values of all
// frames at one grid pixel, or the values of a box of neighbouring pixels.
// Robust enough that the outliers themselves do not drag the centre.
// The outlier detector picks among three statistics; the background
// matcher uses the clipped mean (GetThreshold) on its own.
//
// A NaN entry is no value. GetMedianMAD sorts the array it is given in
// place. Nothing here keeps state between calls: what a caller holds for
// the run and the current pixel comes in a StackContext.
#pragma once

#include <vector>

#include "support/common/module_status.h"

constexpr int kStackFunction = 0x11;      // COMPUTE_RESULTS
constexpr int kStackMsgIterations = 0x09;  // densest window did not settle
constexpr int kStackMsgMedian = 0x1F;      // median statistics failed
constexpr double kMadScale = 1.4826;
constexpr double kNoUncertaintyFloor = 100000.0;

// What the caller holds for the run and the current pixel.
struct StackContext {
  bool use_unc = false;                    // an uncertainty list was given
  double unc_floor = kNoUncertaintyFloor;  // least uncertainty at the pixel
  int median_bias = 0;                     // index bias of the median
};

// The run's choice of statistic and its thresholds.
struct StackSettings {
  int thresh_option = 1;  // 1 median and MAD, 2 densest window, 3 clipped mean
  double top = 0.0, bottom = 0.0;  // clipping factors of option 3
  int min_pix_num = 4;
};

// Buffers reused from pixel to pixel, so that no call allocates once they
// have grown to the deepest stack.
struct StackScratch {
  std::vector<double> deviations;
};

// Compare: 1 when *a > *b, -1 when *a < *b, 0 otherwise (equal, or a NaN);
// the ascending order for qsort.
int Compare(const void* a, const void* b);

// GetMedianMAD: median with index bias and the median absolute deviation
// (scaled by 1.4826). With m = n - bias and i = m / 2 the median is value i
// of the sorted values for odd m, the mean of values i - 1 and i for even
// m; the MAD takes the same element of the sorted absolute deviations. A
// bias outside 0 .. n - 1 is taken at its nearest bound. One value: the
// median is the value, the MAD NaN.
//   Result: 0 done; 1 n <= 0 ("Illegal Array size in MedianMAD %d\n");
//           2 no memory for the deviations ("memory allocation failed in
//           Median_MAD\n").
int GetMedianMAD(double* values, int n, int bias, double* median, double* mad,
                 StackScratch* scratch = nullptr);

// GetBetterThreshold: centre and spread of the densest values. The closest
// pair of neighbours (k, k-1), then of (k, k-2), in the order given, sets
// the gap g and a first centre (*centre is kept when no pair differs);
// the window centre +- n * g is doubled until it holds n / 2 values, at
// most 10000 times; the centre and spread are the mean and standard
// deviation of the values inside. A variance below 0 from rounding is 0.
//   Result: 0 done; 1 the window never held n / 2 values (centre and
//   spread unchanged).
int GetBetterThreshold(const double* values, int n, double* centre, double* spread);

// GetThreshold: mean and standard deviation of the values, then once more
// of those inside [mean - b * sd, mean + a * sd]. A negative variance prints
// "variance is still < 0 , setting to 0\n" and is 0. With no value, or none
// kept, the mean is the value at n / 2 and the sigma the value at
// n / 2 + 1, or 0 when there is no such element.
void GetThreshold(const double* values, int n, double a, double b, double* mean, double* sigma);

// GetPixStats: the statistic of settings.thresh_option over the stack
// (another option gives centre 0 and spread 0); then, with ctx.use_unc and
// n >= 3, the uncertainty floor: the spread is the floor when n is below
// min_pix_num, else the larger of the two.
//   Failures: status 0x11001F (median), 0x110009 ("Max Iterations reached
//   in threshold computation \n").
void GetPixStats(const StackSettings& settings, const StackContext& ctx, ModuleStatus* status,
                 double* stack, int n, double* centre, double* spread,
                 StackScratch* scratch = nullptr);

// GetBoxStats: a stack judged against its neighbourhood. The box median and
// MAD (with ctx.median_bias) are the answer when some stack value lies
// within median +- MAD; otherwise, with fewer than 3 stack values, status
// -1 ("too small", not an error); otherwise the stack's own median and MAD.
// The box values are sorted in place.
//   Failures: status 0x11001F.
void GetBoxStats(const StackContext& ctx, ModuleStatus* status, double* stack, int n,
                 double* box, int box_count, double* centre, double* spread,
                 StackScratch* scratch = nullptr);

// GetBoxStatsSorted: GetBoxStats with the box values already in ascending
// order and without NaN, as a sort leaves them (a caller that keeps its box
// sorted from pixel to pixel); the box is not changed.
void GetBoxStatsSorted(const StackContext& ctx, ModuleStatus* status, double* stack, int n,
                       const double* sorted_box, int box_count, double* centre, double* spread,
                       StackScratch* scratch = nullptr);
