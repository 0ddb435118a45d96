// Reading and replacing keyword values in a header string of 80-character
// cards. Every search is confined to card starts and every read and write to
// the card that matched, so a keyword quoted inside a HISTORY card or a
// string value is never touched and nothing is written past a card or past
// the string's NUL.
#include "support/header/header_strings.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kCdFieldWidth = 20;  // columns 11 to 30 of a standard card

// The card that holds a keyword: [card, end) is the card (cut short by the
// string's end), value is the first column after the key's "=".
struct CardMatch {
  char* card;
  char* value;
  char* end;
};

// Does `card` (with `room` characters before the string ends) start with the
// search key of `keyword`? On success *key_length is the key's length.
bool card_starts_with_key(const char* card, std::size_t room, const char* keyword,
                          std::size_t keyword_length, std::size_t* key_length) {
  const std::size_t padded = keyword_length < 8 ? 8 : keyword_length;
  if (padded + 1 > room) return false;
  if (std::strncmp(card, keyword, keyword_length) != 0) return false;
  for (std::size_t i = keyword_length; i < padded; ++i) {
    if (card[i] != ' ') return false;
  }
  if (card[padded] != '=') return false;
  *key_length = padded + 1;
  return true;
}

// Finds the first card that starts with the search key of `keyword`.
bool find_card(const char* header, const char* keyword, CardMatch* match) {
  if (header == nullptr || keyword == nullptr) return false;
  const std::size_t keyword_length = std::strlen(keyword);
  if (keyword_length == 0) return false;
  const std::size_t length = std::strlen(header);
  for (std::size_t start = 0; start < length; start += kHeaderCardLength) {
    const std::size_t room =
        length - start < kHeaderCardLength ? length - start : kHeaderCardLength;
    std::size_t key_length = 0;
    if (card_starts_with_key(header + start, room, keyword, keyword_length, &key_length)) {
      char* card = const_cast<char*>(header) + start;
      *match = CardMatch{card, card + key_length, card + room};
      return true;
    }
  }
  return false;
}

// Copies the value token of `keyword` into `out` (room kHeaderValueSize).
bool read_token(const char* header, const char* keyword, char* out) {
  CardMatch match;
  if (!find_card(header, keyword, &match)) return false;
  const char* p = match.value;
  while (p < match.end && *p == ' ') ++p;
  const char* token = p;
  while (p < match.end && *p != ' ') ++p;
  const std::size_t length = static_cast<std::size_t>(p - token);
  if (length >= kHeaderValueSize) return false;
  std::memcpy(out, token, length);
  out[length] = '\0';
  return true;
}

// Leading decimal number of `token`; a Fortran D exponent counts as E.
bool convert_double(char* token, double* out) {
  char* end = nullptr;
  double value = std::strtod(token, &end);
  if (end == token) return false;
  if (*end == 'D' || *end == 'd') {
    const char saved = *end;
    *end = 'E';
    char* end_e = nullptr;
    const double value_e = std::strtod(token, &end_e);
    *end = saved;
    if (end_e > end + 1) value = value_e;
  }
  *out = value;
  return true;
}

// Writes `text` (length `length`) as the new value of the matched card and
// blanks the old value up to its comment or the card's end.
int write_value(const CardMatch& match, const char* text, std::size_t length) {
  char* p = match.value;
  if (p < match.end && *p == ' ') ++p;
  if (length > static_cast<std::size_t>(match.end - p)) return kReplaceNoRoom;
  std::memcpy(p, text, length);
  p += length;
  while (p < match.end && *p != '/') *p++ = ' ';
  return kReplaceDone;
}

// CD1_1, CD1_2, CD2_1, CD2_2: the matrix elements.
bool is_cd_keyword(const char* keyword) {
  return std::strlen(keyword) == 5 && std::strncmp(keyword, "CD", 2) == 0 &&
         (keyword[2] == '1' || keyword[2] == '2') && keyword[3] == '_' &&
         (keyword[4] == '1' || keyword[4] == '2');
}

// A matrix element (a few 1e-4 degrees) in the 20-character field with
// every digit it needs: the shortest exponent form that reads back
// exactly, or, when none fits, the one with the most digits that fits.
int format_cd_value(double value, char* text, std::size_t size) {
  int best = 1;
  for (int digits = 1; digits <= 16; ++digits) {
    char trial[64];
    const int n = std::snprintf(trial, sizeof trial, "%.*E", digits, value);
    if (n > kCdFieldWidth) break;  // more digits only make it longer
    best = digits;
    if (std::strtod(trial, nullptr) == value) break;
  }
  return std::snprintf(text, size, "%*.*E", kCdFieldWidth, best, value);
}

int replace_with_text(char* header, const char* text, std::size_t length,
                      const char* keyword) {
  CardMatch match;
  if (!find_card(header, keyword, &match)) return kReplaceNotFound;
  return write_value(match, text, length);
}

}  // namespace

int parse_str(const char* header, char* out, const char* keyword) {
  char token[kHeaderValueSize];
  if (!read_token(header, keyword, token)) return 1;
  std::memcpy(out, token, std::strlen(token) + 1);
  return 0;
}

int parse_double(const char* header, double* out, const char* keyword) {
  char token[kHeaderValueSize];
  if (!read_token(header, keyword, token)) return 1;
  return convert_double(token, out) ? 0 : 1;
}

int parse_int(const char* header, int* out, const char* keyword) {
  char token[kHeaderValueSize];
  if (!read_token(header, keyword, token)) return 1;
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(token, &end, 10);
  if (end == token || errno == ERANGE || value < INT_MIN || value > INT_MAX) return 1;
  *out = static_cast<int>(value);
  return 0;
}

int replace_keyword(char* header, double value, const char* keyword) {
  char text[512];  // "%20.8f" of any finite double fits
  const int n = keyword != nullptr && is_cd_keyword(keyword)
                    ? format_cd_value(value, text, sizeof text)
                    : std::snprintf(text, sizeof text, "%20.8f", value);
  if (n < 0 || static_cast<std::size_t>(n) >= sizeof text) return kReplaceNoRoom;
  return replace_with_text(header, text, static_cast<std::size_t>(n), keyword);
}

int replace_keyword_i(char* header, int value, const char* keyword) {
  char text[32];
  const int n = std::snprintf(text, sizeof text, "%20d", value);
  return replace_with_text(header, text, static_cast<std::size_t>(n), keyword);
}

int replace_keyword_c(char* header, const char* text, const char* keyword) {
  const char* body = text == nullptr ? "" : text;
  const std::size_t body_length = std::strlen(body);
  if (body_length + 2 > kHeaderCardLength) {
    CardMatch match;
    return find_card(header, keyword, &match) ? kReplaceNoRoom : kReplaceNotFound;
  }
  char quoted[kHeaderCardLength + 1];
  quoted[0] = '\'';
  std::memcpy(quoted + 1, body, body_length);
  quoted[body_length + 1] = '\'';
  return replace_with_text(header, quoted, body_length + 2, keyword);
}
