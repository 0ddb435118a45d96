// Sky areas of distorted pixels and the relative pixel-area map: per input
// pixel, the area on the sky of the pixel as its SIP distortion shapes it,
// and that area divided by the nominal pixel area of the CD matrix. Used by
// tesswarp's flux conservation and by the pixel-area map tool. No I/O.
//
// Pixel convention (support/common/pixel_convention.h): pixel (i, j),
// 0-based, is element j*nx + i and spans the FITS pixel coordinates
// [fits_edge(i), fits_edge(i + 1)] x [fits_edge(j), fits_edge(j + 1)]; the
// SIP coefficients are those of the frame's own header (its CRPIX).
// CD matrix: cd[0..3] = CD1_1, CD1_2, CD2_1, CD2_2 [deg/px].
#pragma once

#include "libsrc/distort/distort.h"

// pix_sky_area_map
// Given:    nx, ny  image size [pixels]; coeff SIP coefficients; cd matrix
// Returned: area[j*nx + i] = |0.5 * v * det(cd)| [deg^2], v the shoelace sum
//           of the pixel's four corners after undistort, taken in the order
//           lower left, lower right, upper right, upper left, and summed in
//           extended precision.
void pix_sky_area_map(int nx, int ny, const DistCoeff* coeff, const double cd[4], double* area);

// pix_nominal_area: the product of the pixel scales of the CD matrix with
// its rotation taken out, |c1 * c2| [deg^2], where t = atan2(-CD1_2, CD2_2),
// c1 = cos t CD1_1 + sin t CD2_1, c2 = -sin t CD1_2 + cos t CD2_2.
double pix_nominal_area(const double cd[4]);

// relative_pix_area_map
// Given:    as pix_sky_area_map
// Returned: map[j*nx + i] = the pixel's sky area / the nominal area
//           (dimensionless: 1 everywhere without distortion for a CD matrix
//           that is a rotation of diagonal scales)
// Result:   0; 1 when the nominal area is 0 (map left as sky areas [deg^2]).
int relative_pix_area_map(int nx, int ny, const DistCoeff* coeff, const double cd[4], double* map);
