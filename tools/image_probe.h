// Reading back single values of an image for the main job's checks: the
// pixel under a sky position, the median of the finite pixels, and how many
// pixels of a bit mask carry each bit.
#pragma once

#include <string>
#include <vector>

// image_value_at: the pixel of the image at `path` that holds (ra, dec)
// [deg] through its header's world coordinates (a header without REFINED
// with its refined pointing applied, as the road places the frame); NaN
// with *on_image false when the position falls off the image.
// Throws std::runtime_error when the image or its WCS cannot be read.
double image_value_at(const std::string& path, double ra, double dec, bool* on_image);

// image_median: the median of the finite pixels of the image's first plane
// (NaN when none is finite). Throws std::runtime_error on a read error.
double image_median(const std::string& path);

// image_bit_counts: for bits 0 .. bits - 1, the number of pixels of the
// integer image's first plane (read as 32-bit integers) that carry the bit.
// Throws std::runtime_error on a read error.
std::vector<long> image_bit_counts(const std::string& path, int bits);
