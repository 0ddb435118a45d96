// Reading back single values of an image for the main job's checks: the
// pixel under a sky position, the median of the finite pixels, and how many
// pixels of a bit mask carry each bit.
#pragma once

#include <string>
#include <vector>

#include "support/common/wcstools.h"

// The world coordinates of an image as the road places it (a header
// without REFINED with its refined pointing applied), read once for many
// positions. Throws std::runtime_error when the image or its WCS cannot
// be read.
class ImageWcs {
 public:
  explicit ImageWcs(const std::string& path);
  // The FITS pixel coordinates of (ra, dec) [deg]; false when the
  // position cannot be projected onto the image's plane.
  bool sky_to_pixel(double ra, double dec, double* x, double* y) const;
  long nx() const { return nx_; }
  long ny() const { return ny_; }

 private:
  skyweave::WcsPtr wcs_;
  long nx_ = 0, ny_ = 0;
};

// image_value_at: the pixel of the image at `path` that holds (ra, dec)
// [deg] through its header's world coordinates (a header without REFINED
// with its refined pointing applied, as the road places the frame); NaN
// with *on_image false when the position falls off the image.
// Throws std::runtime_error when the image or its WCS cannot be read.
double image_value_at(const std::string& path, double ra, double dec, bool* on_image);

// image_pixels: the first plane of the image, x fastest, with its size.
// Throws std::runtime_error on a read error.
std::vector<float> image_pixels(const std::string& path, long* nx, long* ny);

// image_median: the median of the finite pixels of the image's first plane
// (NaN when none is finite). Throws std::runtime_error on a read error.
double image_median(const std::string& path);

// image_bit_counts: for bits 0 .. bits - 1, the number of pixels of the
// integer image's first plane (read as 32-bit integers) that carry the bit.
// Throws std::runtime_error on a read error.
std::vector<long> image_bit_counts(const std::string& path, int bits);
