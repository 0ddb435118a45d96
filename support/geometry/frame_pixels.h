// The checks and reads every module makes of a frame file it opens: its
// axis lengths and its pixels as doubles. Shared by the readers of input
// frames, uncertainty images and masks of the regridding, re-interpolation
// and projection modules.
#pragma once

#include <fitsio.h>

#include <cstddef>
#include <vector>

// frame_read_axes: NAXIS1..NAXIS3 of an open file, read as one indexed
// keyword family.
//   Returned: axes[0..2]; NAXIS3 is 1 when fewer than three axes are found.
//   Result:   false when fewer than two are found, the read fails or an
//             axis is not positive.
bool frame_read_axes(fitsfile* f, long axes[3]);

// frame_read_pixels: the first n pixels of an open image as doubles, blanks
// not replaced (a NaN stays NaN, an integer image's BLANK value is read as
// its number). out holds at least n values.
//   Result:   false when BITPIX or the pixels cannot be read.
bool frame_read_pixels(fitsfile* f, std::size_t n, std::vector<double>* out);
