// Fuzz target of the header-string utilities: any bytes (up to the first
// NUL) as a header string, held in a buffer of exactly its length plus the
// terminator. Every keyword read and every replacement runs on it; a
// replacement never changes the header's length, and a read token always
// fits the caller's room.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_files.h"
#include "support/header/header_strings.h"
#include "support/header/redefine_pointing.h"

namespace {

using skyweave::fuzz::require;

const char* const kKeys[] = {"CRVAL1",   "CRVAL2",   "CD1_1",    "CD1_2",       "CD2_1",
                             "CD2_2",    "CROTA2",   "RARFND",   "DECRFND",     "CT2RFND",
                             "CD11RFND", "CD12RFND", "CD21RFND", "CD22RFND",    "RA_REF",
                             "DEC_REF",  "CTYPE1",   "A_ORDER",  "LONGKEYWORD", ""};

void check_length(const std::vector<char>& header, std::size_t length, const char* what) {
  require(header[length] == '\0' && std::strlen(header.data()) == length, what);
}

void read_and_replace(std::vector<char>* header, std::size_t length, const char* key) {
  char token[kHeaderValueSize];
  if (parse_str(header->data(), token, key) == 0) {
    require(std::memchr(token, '\0', sizeof token) != nullptr, "a token overran its room");
  }
  double d = 0.0;
  int i = 0;
  parse_double(header->data(), &d, key);
  parse_int(header->data(), &i, key);
  for (double value : {0.0, -1.2345678901234567e-4, 1e300, -1e-300}) {
    replace_keyword(header->data(), value, key);
    check_length(*header, length, "replace_keyword changed the length");
  }
  replace_keyword_i(header->data(), -2147483647 - 1, key);
  check_length(*header, length, "replace_keyword_i changed the length");
  replace_keyword_c(header->data(), "RA---TAN-SIP", key);
  replace_keyword_c(header->data(), nullptr, key);
  check_length(*header, length, "replace_keyword_c changed the length");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t length = std::strlen(text.c_str());
  std::vector<char> header(text.c_str(), text.c_str() + length + 1);
  // A key of the input's own first characters reaches cards the fixed keys miss.
  const std::string own_key = text.substr(0, std::min<std::size_t>(length, 8));
  for (const char* key : kKeys) read_and_replace(&header, length, key);
  read_and_replace(&header, length, own_key.c_str());
  redefine_pointing(header.data(), 0);
  check_length(header, length, "redefine_pointing changed the length");
  moving_object_pointing_replacement(header.data(), 10.0, -20.0, 0);
  check_length(header, length, "moving_object_pointing_replacement changed the length");
  return 0;
}
