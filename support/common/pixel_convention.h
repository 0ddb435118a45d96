// Pixel coordinates of the pipeline modules: two conventions meet.
// - FITS pixel coordinates (WCS records, the two-plane transforms, CRPIX,
//   the edge arrays of a frame box): 1-based; the centre of the 0-based
//   pixel k lies at k + 1 and the pixel spans [k + 0.5, k + 1.5].
// - Continuous coordinates (the polygon overlap routines, the sampling and
//   cubic kernels): 0-based; pixel k spans [k, k + 1) and its centre lies
//   at k + 0.5.
// A FITS coordinate becomes a continuous one by losing half a pixel.
// Images are row-major: 0-based pixel (i, j) of a width-w image is element
// j*w + i.
//
// The helpers are single additions or subtractions of the constants, so a
// call gives bit for bit what the written-out expression gives; compound
// shifts keep their order at the call site (x - 0.5 - offset is
// fits_to_continuous(x) - offset, x - (offset + 0.5) is x - fits_edge(offset)).
#pragma once

#include <cmath>

namespace skyweave::pixel {

// Half a pixel: the step between a pixel's edge and its centre, and the
// shift from FITS to continuous coordinates.
constexpr double kHalfPixel = 0.5;
// FITS coordinate of the centre of the 0-based pixel 0.
constexpr double kFitsPixelZeroPos = 1.0;

// A FITS coordinate as a continuous one, and back.
inline double fits_to_continuous(double x) { return x - kHalfPixel; }
inline double continuous_to_fits(double x) { return x + kHalfPixel; }

// FITS coordinate of the edge below the 0-based pixel k (the edge above
// pixel k - 1): a frame of n pixels spans [fits_edge(0), fits_edge(n)].
inline double fits_edge(int k) { return k + kHalfPixel; }
double fits_edge(double) = delete;  // an index, never a position

// FITS coordinate of the centre of the 0-based pixel k.
inline double fits_centre(int k) { return k + kFitsPixelZeroPos; }
double fits_centre(double) = delete;

// The centre of a pixel from the coordinate of its lower edge (either
// convention: both measure in whole pixels).
inline double centre_from_edge(double edge) { return edge + kHalfPixel; }

// Continuous coordinate of the centre of the 0-based pixel k.
inline double continuous_centre(int k) { return k + kHalfPixel; }
double continuous_centre(double) = delete;

// Continuous coordinate of the centre of the pixel that holds the
// continuous position x (truncation toward zero, as the kernels index).
inline double continuous_centre_at(double x) { return std::trunc(x) + kHalfPixel; }

}  // namespace skyweave::pixel
