/*
 * Reads an image HDU or its header cards through CFITSIO, and looks up keywords in a list of
 * 80-character cards. Cards read from a file and cards cut from a header string have the same
 * form, so the lookups serve both. A lookup finds the first matching card, lets CFITSIO split off
 * its value text, then converts that text. File errors throw, while an absent or unparsable
 * keyword gives nullopt.
 */
#include "synth/fits_readback.h"

#include <fitsio.h>

#include <cstdlib>
#include <stdexcept>

#include "support/common/fits_file.h"

namespace skyweave::synth {

namespace {

// CFITSIO calls return at once when status is already nonzero, so callers may chain several calls
// and check once. Clearing the message stack keeps this error's messages from turning up in a
// later report.
void check_status(int status, const std::string& what) {
  if (status == 0) return;
  char text[FLEN_STATUS] = {0};
  fits_get_errstatus(status, text);
  fits_clear_errmsg();
  throw std::runtime_error(what + ": CFITSIO error " + std::to_string(status) + " (" + text + ")");
}

FitsFile open_hdu(const std::string& path, int hdu) {
  FitsFile f;
  int status = 0, type = 0;
  fits_open_file(f.out(), path.c_str(), READONLY, &status);
  // Must come before the move, which needs an open handle.
  check_status(status, "opening " + path);
  fits_movabs_hdu(f.get(), hdu, &type, &status);
  check_status(status, "moving to HDU " + std::to_string(hdu) + " of " + path);
  return f;
}

std::vector<std::string> cards_of(fitsfile* f, const std::string& path) {
  int status = 0, nkeys = 0, more = 0;
  fits_get_hdrspace(f, &nkeys, &more, &status);
  std::vector<std::string> cards;
  for (int i = 1; i <= nkeys && status == 0; ++i) {
    char card[FLEN_CARD] = {0};
    fits_read_record(f, i, card, &status);
    std::string s(card);
    // CFITSIO strips trailing blanks from a record; padding back to 80 makes the card equal to one
    // from split_header_string.
    s.resize(80, ' ');
    cards.push_back(s);
  }
  check_status(status, "reading the header of " + path);
  return cards;
}

}  // namespace

FitsImageData read_fits_image(const std::string& path, int hdu) {
  FitsFile f = open_hdu(path, hdu);
  FitsImageData img;
  int status = 0, naxis = 0;
  fits_get_img_type(f.get(), &img.bitpix, &status);
  fits_get_img_dim(f.get(), &naxis, &status);
  check_status(status, "reading the image size of " + path);
  img.naxes.assign(naxis, 0);
  if (naxis > 0) fits_get_img_size(f.get(), naxis, img.naxes.data(), &status);
  check_status(status, "reading the image size of " + path);
  // NAXIS = 0 means no pixels, but an empty product would be 1, hence the separate 0. Axes 64, 64,
  // 3 give 12288.
  long count = naxis > 0 ? 1 : 0;
  for (long n : img.naxes) count *= n;
  img.pixels.assign(count, 0.0);
  if (count > 0) {
    int anynull = 0;
    // The null pointer turns off blank checking: a stored -32768 with BZERO 32768 comes back as
    // plain 0.
    fits_read_img(f.get(), TDOUBLE, 1, count, nullptr, img.pixels.data(), &anynull, &status);
    check_status(status, "reading the pixels of " + path);
  }
  img.cards = cards_of(f.get(), path);
  return img;
}

std::vector<std::string> read_fits_cards(const std::string& path, int hdu) {
  FitsFile f = open_hdu(path, hdu);
  return cards_of(f.get(), path);
}

std::vector<std::string> split_header_string(const std::string& header) {
  if (header.size() % 80 != 0)
    throw std::invalid_argument("header string length is not a multiple of 80");
  std::vector<std::string> cards;
  for (size_t i = 0; i < header.size(); i += 80) {
    std::string card = header.substr(i, 80);
    // Comparing the padding too keeps a keyword that merely begins with END from stopping the
    // loop.
    if (card.compare(0, 8, "END     ") == 0) break;
    cards.push_back(card);
  }
  return cards;
}

std::optional<std::string> find_card(const std::vector<std::string>& cards,
                                     const std::string& key) {
  for (const std::string& card : cards) {
    std::string name = card.substr(0, 8);
    // For an all-blank name npos + 1 wraps to 0, leaving an empty string.
    name.erase(name.find_last_not_of(' ') + 1);
    if (name == key) return card;
  }
  return std::nullopt;
}

std::optional<std::string> keyword_value_text(const std::vector<std::string>& cards,
                                              const std::string& key) {
  std::optional<std::string> card = find_card(cards, key);
  if (!card) return std::nullopt;
  char buf[FLEN_CARD] = {0}, value[FLEN_VALUE] = {0}, comment[FLEN_COMMENT] = {0};
  card->copy(buf, 80);
  int status = 0;
  fits_parse_value(buf, value, comment, &status);
  if (status != 0) {
    fits_clear_errmsg();
    return std::nullopt;
  }
  return std::string(value);
}

std::optional<std::string> keyword_string(const std::vector<std::string>& cards,
                                          const std::string& key) {
  std::optional<std::string> text = keyword_value_text(cards, key);
  // Unquoted values such as T or 16 are returned as they stand.
  if (!text || text->size() < 2 || text->front() != '\'') return text;
  std::string out;
  for (size_t i = 1; i + 1 < text->size(); ++i) {
    out += (*text)[i];
    if ((*text)[i] == '\'' && (*text)[i + 1] == '\'') ++i;  // '' stands for one quote
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

std::optional<double> keyword_double(const std::vector<std::string>& cards,
                                     const std::string& key) {
  std::optional<std::string> text = keyword_value_text(cards, key);
  if (!text || text->empty()) return std::nullopt;
  std::string s = *text;
  for (char& c : s)
    if (c == 'D' || c == 'd') c = 'E';  // FITS allows D exponents
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  // The whole text must be consumed: 1.5D3 becomes 1.5E3 and gives 1500, while T or a quoted
  // number gives nullopt.
  if (end == s.c_str() || *end != '\0') return std::nullopt;
  return v;
}

std::optional<long> keyword_long(const std::vector<std::string>& cards, const std::string& key) {
  std::optional<std::string> text = keyword_value_text(cards, key);
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  long v = std::strtol(text->c_str(), &end, 10);
  // Parsing 16.0 stops at the point and gives nullopt, though keyword_double accepts it.
  if (end == text->c_str() || *end != '\0') return std::nullopt;
  return v;
}

}  // namespace skyweave::synth
