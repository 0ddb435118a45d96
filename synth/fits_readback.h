// Reading FITS images back (in tests and in the flux check of the main job)
// and looking up header keywords of a file or of a header string. Pixel
// arrays are element iz*nx*ny + iy*nx + ix (0-based indices).
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace skyweave::synth {

// One image HDU as read back.
struct FitsImageData {
  int bitpix = 0;              // BITPIX as stored (16 also for unsigned 16 with BZERO)
  std::vector<long> naxes;     // NAXIS1, NAXIS2, ... (size = NAXIS)
  std::vector<double> pixels;  // all pixels as double, BZERO/BSCALE applied, blanks not replaced
  std::vector<std::string> cards;  // every header card (80 characters), END excluded

  long nx() const { return naxes.size() > 0 ? naxes[0] : 0; }
  long ny() const { return naxes.size() > 1 ? naxes[1] : 1; }
  long nz() const { return naxes.size() > 2 ? naxes[2] : 1; }
};

// Reads HDU `hdu` (1 = primary) of `path`. Throws std::runtime_error with
// CFITSIO's message when the file cannot be read.
FitsImageData read_fits_image(const std::string& path, int hdu = 1);

// The header cards of HDU `hdu`, END excluded. Throws like read_fits_image.
std::vector<std::string> read_fits_cards(const std::string& path, int hdu = 1);

// Cuts a header string into its 80-character cards, up to (not including)
// the END card. Throws when its length is not a multiple of 80.
std::vector<std::string> split_header_string(const std::string& header);

// The first card whose keyword is `key` (keywords compared exactly).
std::optional<std::string> find_card(const std::vector<std::string>& cards, const std::string& key);
// Value text of the first card with `key` (string values with their quotes).
std::optional<std::string> keyword_value_text(const std::vector<std::string>& cards,
                                              const std::string& key);
// String value without quotes and trailing blanks.
std::optional<std::string> keyword_string(const std::vector<std::string>& cards,
                                          const std::string& key);
// Numeric value; nullopt when missing or not a number.
std::optional<double> keyword_double(const std::vector<std::string>& cards, const std::string& key);
std::optional<long> keyword_long(const std::vector<std::string>& cards, const std::string& key);

}  // namespace skyweave::synth
