// The text cutters of the declaration parser, comma splitting and upper
// casing.
#include <cctype>
#include <cstring>

#include "utilities/optrack/optrack.h"

namespace {

// Ends `text` at the first `c`; returns what follows it, or the end of the
// text when there is no `c`.
char* cut_at(char* text, char c) {
  char* p = std::strchr(text, c);
  if (p == nullptr) return text + std::strlen(text);
  *p = '\0';
  return p + 1;
}

}  // namespace

char* parse_to_blank(char* text) {
  char* rest = cut_at(text, ' ');
  while (*rest == ' ') ++rest;
  return rest;
}

char* parse_to_colon(char* text) {
  char* rest = cut_at(text, ':');
  for (char* p = rest; *p != '\0'; ++p)
    if (*p == ':') *p = ' ';
  return rest;
}

char* parse_to_bracket(char* text) { return cut_at(text, '['); }

char* parse_to_comma(char* text) { return cut_at(text, ','); }

int split_by_commas(char* text, char** pieces, int n) {
  int count = 0;
  char* p = text;
  while (true) {
    pieces[count++] = p;
    if (count > n) break;
    char* comma = std::strchr(p, ',');
    if (comma == nullptr) break;
    *comma = '\0';
    p = comma + 1;
  }
  return count;
}

int str2uc(char* text) {
  int n = 0;
  for (; text[n] != '\0'; ++n)
    text[n] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[n])));
  return n;
}
