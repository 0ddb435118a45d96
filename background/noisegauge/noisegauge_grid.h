// noisegauge's box grid: the noise of every sample box placed at the box's
// centre pixel, bilinear interpolation between the centres, the border
// copied from the nearest interpolated pixel, and the signal-to-noise.
//
// A plane is NX x NY doubles, pixel (x, y) at index y * NX + x. With e the
// edge and b x c the box, box (i, j) covers x from e + i*b to e + i*b + b - 1
// and y likewise; (NX - 2e) and (NY - 2e) are multiples of b and c.
#pragma once

#include "background/noisegauge/noisegauge_estimators.h"

// FillGrid results.
constexpr int kFillGridDone = 1;
constexpr int kFillGridUndefinedBox = -1;  // NaN estimate, or at most one valid value
constexpr int kFillGridTooManyBad = -2;    // a box with more than half its pixels bad
constexpr int kFillGridNoMemory = -3;

// The offset of a box's centre pixel from its first pixel, for side length b.
inline int noisegauge_box_centre(int b) { return b % 2 == 1 ? (b - 1) / 2 : b / 2 - 1; }

// FillGrid: the estimate of every box at its centre pixel of `noise`, its
// bad count in bad_counts[j * box columns + i]. Boxes are sampled column by
// column and trimmed first when 0 < trim < 1.
int FillGrid(const double* plane, int nx, int ny, double* noise, int b, int c, int* bad_counts,
             NoisegaugeEstimator estimator, int edge, float trim);

// BiLinearInterp: fills the cells between neighbouring box centres.
void BiLinearInterp(double* noise, int nx, int ny, int b, int c, int edge);

// EdgeExtrapolate: every pixel outside the rectangle of the box centres
// takes the value of the rectangle's nearest pixel (row and column clamped).
void EdgeExtrapolate(double* noise, int nx, int ny, int b, int c, int edge);

// ComputeSNR: values[i] / noise[i], NaN where the noise is 0 or NaN.
void ComputeSNR(double* values, const double* noise, long count);
