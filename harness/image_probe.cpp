/*
 * Opens a FITS image by its path for each request and returns the pixel under a sky position, the
 * whole first plane, its median or a tally of mask bits. Positions go through one shared step that
 * turns the header into world coordinates, so a single lookup and the reusable object place the
 * sky alike. Pixel coordinates stay in the FITS convention, counted from 1, until a caller
 * converts them. A failed open, read or header conversion ends in an exception, while a position
 * off the image is an ordinary result.
 */
#include "harness/image_probe.h"

#include <fitsio.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/common/fits_file.h"
#include "support/common/wcstools.h"
#include "support/header/header_strings.h"
#include "support/header/redefine_pointing.h"

namespace {

void open_image(const std::string& path, skyweave::FitsFile* f, long* nx, long* ny) {
  int st = 0;
  long axes[2] = {0, 0};
  if (fits_open_file(f->out(), path.c_str(), READONLY, &st) != 0 ||
      fits_get_img_size(f->get(), 2, axes, &st) != 0) {
    throw std::runtime_error("cannot read " + path);
  }
  *nx = axes[0];
  *ny = axes[1];
}

// The image's world coordinates as the road places it: a header without
// REFINED (a frame on its own pixels, not a regridded image) with its
// refined pointing applied when it holds one.
skyweave::WcsPtr road_wcs(fitsfile* f, const std::string& path) {
  int st = 0;
  char* header = nullptr;
  int cards = 0;
  // The library allocates the header text, so it is copied into a string and freed before any
  // later step can throw.
  if (fits_hdr2str(f, 0, nullptr, 0, &header, &cards, &st) != 0) {
    throw std::runtime_error("cannot read the header of " + path);
  }
  std::string text(header);
  fits_free_memory(header, &st);
  int refined = 0;
  // The pointing is rewritten inside the text buffer, so this has to come before wcsinit reads
  // that text.
  if (parse_int(text.c_str(), &refined, "REFINED") != 0 && redefine_pointing(&text[0], 0) < 0) {
    throw std::runtime_error("cannot apply the refined pointing of " + path);
  }
  skyweave::WcsPtr wcs(wcsinit(text.c_str()));
  if (!wcs) throw std::runtime_error("no world coordinates in " + path);
  return wcs;
}

}  // namespace

ImageWcs::ImageWcs(const std::string& path) {
  skyweave::FitsFile f;
  open_image(path, &f, &nx_, &ny_);
  wcs_ = road_wcs(f.get(), path);
}

// The range test against nx() and ny() is left to the caller, who has to round x and y first.
bool ImageWcs::sky_to_pixel(double ra, double dec, double* x, double* y) const {
  int off = 0;
  wcs2pix(wcs_.get(), ra, dec, x, y, &off);
  return off == 0;
}

double image_value_at(const std::string& path, double ra, double dec, bool* on_image) {
  skyweave::FitsFile f;
  long nx = 0, ny = 0;
  open_image(path, &f, &nx, &ny);
  const skyweave::WcsPtr wcs = road_wcs(f.get(), path);
  double x = 0, y = 0;
  int off = 0;
  wcs2pix(wcs.get(), ra, dec, &x, &y, &off);
  // Pixel centres lie at whole numbers, so x = 6.5 and x = 7.4 both fall in pixel 7, and x = 0.4
  // rounds to 0, off the image.
  const long ix = std::lround(x), iy = std::lround(y);  // FITS pixel holding the position
  *on_image = off == 0 && ix >= 1 && iy >= 1 && ix <= nx && iy <= ny;
  if (!*on_image) return std::nan("");
  long first[2] = {ix, iy};
  float value = 0.0f;
  int st = 0;
  if (fits_read_pix(f.get(), TFLOAT, first, 1, nullptr, &value, nullptr, &st) != 0) {
    throw std::runtime_error("cannot read the pixels of " + path);
  }
  return value;
}

std::vector<float> image_pixels(const std::string& path, long* nx, long* ny) {
  skyweave::FitsFile f;
  open_image(path, &f, nx, ny);
  std::vector<float> pixels(static_cast<std::size_t>(*nx * *ny));
  long first[2] = {1, 1};
  int st = 0;
  if (fits_read_pix(f.get(), TFLOAT, first, *nx * *ny, nullptr, pixels.data(), nullptr, &st) != 0) {
    throw std::runtime_error("cannot read the pixels of " + path);
  }
  return pixels;
}

double image_median(const std::string& path) {
  long nx = 0, ny = 0;
  std::vector<float> pixels = image_pixels(path, &nx, &ny);
  // NaN has no place in an ordering, so non-finite values must go before nth_element compares
  // them.
  const auto blank = [](float v) { return !std::isfinite(v); };
  pixels.erase(std::remove_if(pixels.begin(), pixels.end(), blank), pixels.end());
  if (pixels.empty()) return std::nan("");
  const std::size_t mid = pixels.size() / 2;
  std::nth_element(pixels.begin(), pixels.begin() + mid, pixels.end());
  if (pixels.size() % 2 == 1) return pixels[mid];
  // With an even count the lower middle value is the largest of the front half: 3, 9, 1, 4 gives
  // mid = 2, upper 4, lower 3 and a median of 3.5.
  const float lower = *std::max_element(pixels.begin(), pixels.begin() + mid);
  return 0.5 * (static_cast<double>(lower) + pixels[mid]);
}

std::vector<long> image_bit_counts(const std::string& path, int bits) {
  skyweave::FitsFile f;
  long nx = 0, ny = 0;
  open_image(path, &f, &nx, &ny);
  std::vector<int> pixels(static_cast<std::size_t>(nx * ny));
  long first[2] = {1, 1};
  int st = 0;
  if (fits_read_pix(f.get(), TINT, first, nx * ny, nullptr, pixels.data(), nullptr, &st) != 0) {
    throw std::runtime_error("cannot read the pixels of " + path);
  }
  std::vector<long> counts(static_cast<std::size_t>(bits), 0);
  for (int v : pixels) {
    // A value of 5 with bits = 3 raises counts[0] and counts[2]; bits at or above the limit are
    // ignored. The limit must not exceed 32, the width of the shifted integer.
    for (int b = 0; b < bits; ++b) counts[static_cast<std::size_t>(b)] += (v >> b) & 1;
  }
  return counts;
}
