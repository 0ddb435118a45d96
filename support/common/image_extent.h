// The size check every image reader makes before it walks or reads a
// pixel: an image whose pixel count, or whose size in bytes, does not fit
// the reader's index type or the machine's memory is refused up front,
// rather than ending in a wrapped index, an exception, a failed allocation
// or minutes of work on a header no data can match.
#pragma once

#include <fitsio.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "support/common/checked_size.h"

namespace skyweave {

// The first image's axes (1 for those it lacks, up to three) and their
// pixel count.
struct ImageExtent {
  long long axes[3] = {1, 1, 1};
  std::size_t pixels = 0;
};

// image_extent_fits: reads the open image's axes into *extent and checks them.
//   Given:   file          the open FITS file, at the image to read
//            element_size  bytes the reader holds per pixel
//            index_max     the largest pixel count the reader's index type holds
//   Returns: true when every axis is at least 1, the pixel count is at most
//            index_max and its bytes fit in memory; false otherwise, or when
//            the axes cannot be read (then *extent is left at one pixel).
inline bool image_extent_fits(fitsfile* file, std::size_t element_size, long long index_max,
                              ImageExtent* extent) {
  int status = 0, naxis = 0;
  *extent = ImageExtent{};
  if (fits_get_img_dim(file, &naxis, &status) != 0) return false;
  const int used = naxis < 3 ? naxis : 3;
  if (used > 0 && fits_get_img_sizell(file, used, extent->axes, &status) != 0) return false;
  std::size_t pixels = 0;
  for (long long axis : extent->axes) {
    if (axis < 1) return false;
  }
  if (!checked_array_size({extent->axes[0], extent->axes[1], extent->axes[2]}, element_size,
                          &pixels)) {
    return false;
  }
  extent->pixels = pixels;
  return index_max >= 0 && pixels <= static_cast<unsigned long long>(index_max);
}

// The refusal's text: "<path>: an image of A x B x C pixels cannot be read".
inline std::string image_extent_refusal(const char* path, const ImageExtent& extent) {
  char text[160];
  std::snprintf(text, sizeof text, ": an image of %lld x %lld x %lld pixels cannot be read",
                extent.axes[0], extent.axes[1], extent.axes[2]);
  return std::string(path) + text;
}

}  // namespace skyweave
