// Header strings: a FITS header held as one NUL-terminated string of
// 80-character cards, without line ends. These routines read a keyword's
// value out of such a string and overwrite a value in place; the string's
// length never changes.
//
// Card matching: the search key is the keyword padded with blanks to eight
// characters (nothing added to a keyword of eight or more characters) and
// followed by "=", so "CRVAL1" looks for "CRVAL1  =". The key must start a
// card (offset 0, 80, 160, ... of the string); text that merely contains the
// key inside a HISTORY or COMMENT card, or inside another card's value, is
// never taken for the keyword. The first card that starts with the key wins.
//
// Value token: the characters after the key's "=" and the blanks that follow
// it, up to the next blank or the end of the card. A token of 80 characters
// or more is refused. String values keep their quotes ('RA---TAN-SIP'), and
// a string padded with blanks inside its quotes reads up to its first blank
// ('TAN     ' reads as 'TAN).
//
// Nothing is allocated and nothing is printed.
#pragma once

#include <cstddef>

// Length of one header card.
constexpr std::size_t kHeaderCardLength = 80;

// Room a caller provides for `parse_str` (the token plus its NUL).
constexpr std::size_t kHeaderValueSize = 80;

// parse_str: reads the value token of a keyword as text.
//   Given:    header   header string (null: not found)
//             keyword  keyword name, e.g. "CTYPE1"
//   Returned: out      the token, NUL-terminated (room for 80 characters);
//                      untouched when the result is 1
//   Result:   0  found
//             1  not found (no card starts with the key, or the token is
//                80 characters or longer)
int parse_str(const char* header, char* out, const char* keyword);

// parse_double: reads the value of a keyword as a decimal number.
//   Given:    header, keyword as for parse_str
//   Returned: out      the leading number of the token; a value written
//                      against its comment ("1.0/ comment") reads as 1.0, and
//                      a Fortran D exponent ("1.0D-05") reads as 1.0E-05;
//                      untouched when the result is 1
//   Result:   0  found and read
//             1  not found, or no leading number parses at all ('abc', T)
int parse_double(const char* header, double* out, const char* keyword);

// parse_int: reads the value of a keyword as a decimal integer.
//   Given:    header, keyword as for parse_str
//   Returned: out      the leading decimal integer of the token ("3.0" reads
//                      as 3); untouched when the result is 1
//   Result:   0  found and read
//             1  not found, no leading integer parses, or the integer lies
//                outside the range of int
int parse_int(const char* header, int* out, const char* keyword);

// Results of the replace_keyword family.
enum ReplaceKeywordResult {
  kReplaceDone = 0,       // the value was replaced
  kReplaceNotFound = 1,   // no card starts with the key
  kReplaceNoRoom = 2,     // the formatted value does not fit in the rest of
                          // its card; the header is unchanged
};

// replace_keyword: overwrites a keyword's value with a number ("%20.8f";
// the CD matrix elements CD1_1, CD1_2, CD2_1 and CD2_2, whose values are a
// few 1e-4 degrees, in a 20-character exponent form instead: the shortest
// that reads back exactly, else the most digits the 20 characters hold,
// e.g. "-2.7777777777778E-04").
//   Given:    header   header string, edited in place (null: not found)
//             value    the new value
//             keyword  keyword name
//   Writing starts right after the "=", one column further when that column
//   is a blank; on a standard card the number fills columns 11 to 30. After
//   the number, the card is blanked up to the first "/" (a comment that
//   starts after the new value survives) or to the end of the card (a
//   comment whose "/" was overwritten disappears). Nothing outside the card
//   is written, no NUL is written, and the string keeps its length.
//   Result:   kReplaceDone, kReplaceNotFound or kReplaceNoRoom
int replace_keyword(char* header, double value, const char* keyword);

// replace_keyword_i: as replace_keyword, the value formatted with "%20d".
int replace_keyword_i(char* header, int value, const char* keyword);

// replace_keyword_c: as replace_keyword, the value written as a quote, the
// text and a quote. The text is not padded to eight characters and quotes
// inside it are not doubled (text null: written as '').
int replace_keyword_c(char* header, const char* text, const char* keyword);
