/*
 * Reads a frame's axis lengths, then its pixels as one flat run of doubles through CFITSIO.
 */
#include "support/geometry/frame_pixels.h"

bool frame_read_axes(fitsfile* f, long axes[3]) {
  int fits_status = 0, found = 0;
  axes[0] = axes[1] = 0;
  axes[2] = 1;
  long values[3] = {0, 0, 1};
  if (fits_read_keys_lng(f, "NAXIS", 1, 3, values, &found, &fits_status) != 0 || found < 2) {
    return false;
  }
  // For a 100 x 50 image found is 2, so axes[2] stays 1.
  for (int k = 0; k < found; ++k) axes[k] = values[k];
  return axes[0] > 0 && axes[1] > 0 && axes[2] > 0;
}

bool frame_read_pixels(fitsfile* f, std::size_t n, std::vector<double>* out) {
  int fits_status = 0, bitpix = 0, anynul = 0;
  if (fits_get_img_type(f, &bitpix, &fits_status) != 0) return false;
  // The vector is not resized here.
  fits_read_img(f, TDOUBLE, 1, static_cast<LONGLONG>(n), nullptr, out->data(), &anynul,
                &fits_status);
  return fits_status == 0;
}
