// Statistics of pixel arrays and small samples: means and second moments
// with blank handling, robust statistics (median, scaled median absolute
// deviation, mode of the shortest window) and an index sort.
//
// Blank pixels are NaN (iznanf / iznand). Sums are accumulated in double
// (64-bit integers for integer arrays), whatever the array's type.
#pragma once

namespace pixcore {

// Mean of the values that are not NaN (all NaN: NaN). n = 0 or a null array
// prints why it cannot be computed and gives 0.
float compute_mean(float* values, int n);
double compute_mean(double* values, int n);
// Integer sum divided by n, truncated toward zero.
int compute_mean(int* values, int n);
short compute_mean(short* values, int n);

// Mean of the squares of all n values (no mean subtracted; a NaN gives NaN).
// The variance is this value minus the square of the mean. The integer forms
// return double, since squares do not fit the array's type.
float compute_variance(float* values, int n);
double compute_variance(double* values, int n);
double compute_variance(int* values, int n);
double compute_variance(short* values, int n);

// Divides every value that is not NaN by the sum of the values that are not NaN.
void normalize_data(float* values, int n);

// Median of n values (the array is not changed): the middle value of the
// sorted copy, or the mean of the two middle values for even n. NaN values
// sort last and count in n. n < 1 gives NaN.
void ComputeMedian(float* values, int n, float* median);
void ComputeMedian(double* values, int n, double* median);

// Median and median absolute deviation scaled by 1.4826 (one sort; the
// deviations are merged from the middle outward). n = 1 gives MAD 0; n < 1
// gives NaN for both.
void Median_MAD(float* values, int n, float* median, float* mad);
void Median_MAD(double* values, int n, double* median, double* mad);

// Median_MAD, then negates flags[i] for every value above median + a*mad or
// below median - b*mad (NaN values are never marked).
void Mark_Outliers_Median_MAD(float* values, int n, float* median, float* mad, float a, float b,
                              int* flags);
void Mark_Outliers_Median_MAD(double* values, int n, double* median, double* mad, double a,
                              double b, int* flags);

// Mode estimate: the centre of the shortest window of k = (int)(n*fraction)
// sorted values. Returns 0 when a window other than the first was chosen,
// 1 when the result is the median of the whole sample (also for n < 1,
// which gives NaN). A fraction outside (0, 1] ends the run with exit status
// 1. The double form prints k on its own line.
int ComputeMode(float* values, int n, float* mode, float fraction);
int ComputeMode(double* values, int n, double* mode, double fraction);

// Index sort with 1-based numbering: dsortp fills index positions
// first..last with first..last and sorts them; dsortq reorders the index
// positions first..last so that the keys they name ascend (key number k is
// keys[k-1], position p is index[p-1]). The keys are never moved.
void dsortp(double* keys, int first, int last, int* index);
void dsortq(double* keys, int first, int last, int* index);

}  // namespace pixcore
