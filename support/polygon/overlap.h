// Exact pixel-overlap integration (gather) and distribution (scatter) of a
// quadrilateral over an image: the core of flux-conserving regridding.
//
// Conventions shared by every routine here:
// - Pixel (i, j) of an image of nx columns and ny rows covers the square
//   [i, i+1] x [j, j+1] and is stored at index j*nx + i (row-major).
// - The corners (x1, y1) .. (x4, y4) are given in order around the
//   quadrilateral, in that pixel convention [pixels].
// - A pixel counts as overlapped only when its overlap area exceeds
//   OVERLAP_MIN_AREA; smaller overlaps are rounding slivers of a quad whose
//   corner lies a hair off a pixel line, and are ignored by both families.
// - A quadrilateral with a non-finite corner overlaps nothing: the integrate
//   family returns the blank value with every area 0 and the distribute
//   family writes nothing. Huge finite corners are cut to the image before
//   any conversion to int.
// - Blank value: NaN (nanvalue.h). Integration skips blank input pixels;
//   distribution never looks at pixel values.
// Nothing here allocates or keeps state between calls.
#pragma once

#include <cstdint>

// Smallest overlap area [pixels^2] that counts: 1e-10 of a pixel.
inline constexpr double OVERLAP_MIN_AREA = 1e-10;

// integrate_quad
// Given:    corners; image (nx * ny values, NaN = blank); nx, ny.
// Returned: *area  sum of the overlap areas a of the non-blank overlapped
//                  pixels [pixels^2] (0 when every overlapped pixel is blank).
// Returns:  sum of a * value over those pixels; NaN when at least one pixel is
//           overlapped and all overlapped pixels are blank (or a corner is
//           not finite); 0 when nothing overlaps. Divide by *area for the mean.
double integrate_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                      double x4, double y4, const double* image, int nx, int ny,
                      double* area);

// integrate_quad_2
// As integrate_quad, with an uncertainty image (its blanks are not tested):
// Returned: *area2  sum of a^2; *unc  sqrt of the sum of a^2 * u^2 (both over
//           the non-blank overlapped pixels).
double integrate_quad_2(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image, const double* uncertainty,
                        int nx, int ny, double* area, double* area2, double* unc);

// integrate_quad_3
// As integrate_quad_2, and *maskbits: OR of mask over every overlapped pixel,
// blank ones included; 0 when nothing overlaps.
double integrate_quad_3(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image, const double* uncertainty,
                        const std::int16_t* mask, int nx, int ny, double* area, double* area2,
                        double* unc, std::int16_t* maskbits);

// integrate_two_quad
// Two images under the same quadrilateral, each with the blank rule of
// integrate_quad on its own.
// Returned: *sum1, *area1 for image1; *sum2, *area2 for image2.
void integrate_two_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, const double* image1, const double* image2,
                        double* sum1, double* sum2, int nx, int ny, double* area1,
                        double* area2);

// distribute_quad
// Given:    v; corners; nx, ny.
// Returned: out[j*nx+i] += a * v for every overlapped pixel (the caller clears
//           out before the first quadrilateral).
void distribute_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                     double x4, double y4, double v, double* out, int nx, int ny);

// distribute_quad_2: out1 += a * val1 and out2 += a * val2.
void distribute_quad_2(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, double val1, double val2, double* out1,
                       double* out2, int nx, int ny);

// distribute_two_quad: as distribute_quad_2, arguments interleaved.
void distribute_two_quad(double x1, double y1, double x2, double y2, double x3, double y3,
                         double x4, double y4, double val1, double* out1, double val2,
                         double* out2, int nx, int ny);

// distribute_quad_n: planes[k][j*nx+i] += a * v[k] for k = 0..n-1.
void distribute_quad_n(double x1, double y1, double x2, double y2, double x3, double y3,
                       double x4, double y4, const double* v, double** planes, int n, int nx,
                       int ny);

// distribute_quad_n_1D: cube[k*nx*ny + j*nx+i] += a * v[k] for k = 0..n-1.
void distribute_quad_n_1D(double x1, double y1, double x2, double y2, double x3, double y3,
                          double x4, double y4, const double* v, double* cube, int n, int nx,
                          int ny);

// distribute_quad_BB: out1 += a * val1, out2 += a * val2, areaout += a and
// tagout = tag for every overlapped pixel.
void distribute_quad_BB(double x1, double y1, double x2, double y2, double x3, double y3,
                        double x4, double y4, double val1, double val2, double* out1,
                        double* out2, int nx, int ny, double* areaout, double* tagout,
                        int tag);

// unweighted_distribute_quad: out = v (assignment) for every overlapped pixel.
void unweighted_distribute_quad(double x1, double y1, double x2, double y2, double x3,
                                double y3, double x4, double y4, double v, double* out, int nx,
                                int ny);

// unweighted_distribute_quad_unset: out = v for every overlapped pixel that
// is still NaN (unset); a pixel already set is passed over without its
// overlap being computed, so a pass that sets one value everywhere it
// lands clips each pixel about once.
void unweighted_distribute_quad_unset(double x1, double y1, double x2, double y2, double x3,
                                      double y3, double x4, double y4, double v, double* out,
                                      int nx, int ny);

// mask_distribute_quad_short / _int: out |= v for every overlapped pixel.
void mask_distribute_quad_short(double x1, double y1, double x2, double y2, double x3,
                                double y3, double x4, double y4, std::int16_t v,
                                std::int16_t* out, int nx, int ny);
void mask_distribute_quad_int(double x1, double y1, double x2, double y2, double x3, double y3,
                              double x4, double y4, int v, int* out, int nx, int ny);
