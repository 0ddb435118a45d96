// noisegauge's noise estimators: three over the pixels of one sample box
// (standard deviation, Sn data scale, Gaussian width), the trimming of a
// box's sample, and the per-pixel instrument noise model.
//
// A box estimator takes the sample and its length n, returns the estimate
// and stores in *bad the number of NaN values (masked or undefined pixels)
// it met; the m = n - *bad others are the valid values.
#pragma once

// The signature FillGrid calls.
using NoisegaugeEstimator = double (*)(double* sample, int n, int* bad);

// Standard deviation of the valid values; NaN with fewer than two.
double calculateSigma(double* sample, int n, int* bad);

// Sn scale 1.1926 * c_m * lomed_i himed_j |x_i - x_j| over the valid values,
// by the m log m algorithm; 0 with fewer than two.
double calculateDataScale(double* sample, int n, int* bad);

// Width between the 50 % and 84.13 % points of a 251-bin histogram spanning
// min to max; NaN without valid values, 0 when all are equal or when the
// 84.13 % point falls into the last bin, -1 when the histogram cannot be
// allocated.
double calculateGaussDev(double* sample, int n, int* bad);

// Small-sample correction factor of Sn for m valid values.
double noisegauge_sn_factor(int m);

// sort: ascending, NaN values last. Mode 0 sorts a[0..n-1], mode 1
// a[1..n]; any other mode sorts nothing and returns -1 (else 0).
int sort(double* a, int n, int mode);

// TrimData: sorts the sample and moves its central k = trunc(n * fraction)
// values (from sorted position (n - k) / 2) to the front; returns k.
int TrimData(double* sample, int n, float fraction);

// calculateModel: noise = sqrt((c/g)^2 + (rn/g)^2 + max(S, 0)/g) per pixel,
// g the gain of read channel (index modulo 4), rn the read noise at the
// pixel; NaN pixels get NaN. Returns 0.
int calculateModel(const double* plane, double* noise, long count, const double gains[4],
                   const double* read_noise, double confusion_sigma);
