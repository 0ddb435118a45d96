/*
 * Rewrites one 80-byte card by loading the whole file as text, replacing bytes in place and
 * writing it all back, so later bytes keep their offsets.
 */
#include "tests/support/fits_patch.h"

#include <stdexcept>

#include "synth/text_files.h"

namespace skyweave::testing {

void patch_header_card(const std::string& path, const std::string& keyword,
                       const std::string& card) {
  std::string text = synth::read_text_file(path);
  std::string key = keyword;
  // Without the padding, NAXIS would also match a card for NAXIS1.
  if (key.size() < 8) key.resize(8, ' ');
  for (std::size_t at = 0; at + 80 <= text.size(); at += 80) {
    if (text.compare(at, 8, "END     ") == 0) break;
    if (text.compare(at, key.size(), key) != 0) continue;
    std::string replacement = card;
    replacement.resize(80, ' ');
    text.replace(at, 80, replacement);
    synth::write_text_file(path, text);
    return;
  }
  throw std::runtime_error("no card " + keyword + " in the primary header of " + path);
}

}  // namespace skyweave::testing
