// What the band-merged table's report tools share: identifiers compared
// as left-adjusted 25-character texts, the band numbers of the table's
// "srcid" columns, and columns located by the bars of a header line.
//
// Errors are reported on the given line writer; the caller then ends the
// run with its file-error status.
#pragma once

#include <string>
#include <string_view>

#include "support/lines/line_writer.h"

namespace merge {

// The most bands a band-merged table holds.
inline constexpr int kMaxBands = 7;
// Identifiers compare over this many characters.
inline constexpr std::size_t kIdWidth = 25;

// leftadj: the first 25 characters of `text` without their leading blanks,
// filled with blanks to 25.
std::string leftadj(std::string_view text);

// The last non-blank character's index plus one (0 for a blank text).
std::size_t trimmed_length(std::string_view text);
std::string_view trimmed(std::string_view text);

// getidb: band[1..nbands] from the header line's "srcid" columns in order
// ("srcid" and one or two digits 1..9).
//   Result: false after "ERROR: can't find srcid for ordinal band #" k or
//           "ERROR: non-numeric srcid suffix for ordinal band #" k, each with
//           " in header line:" and the header on the next line.
bool getidb(std::string_view header, int nbands, int band[], skyweave::lines::LineWriter* out);

// A column of a header line: the 0-based index of the bar before its name
// and of the last character before the bar after it.
struct Column {
  std::size_t start = 0;
  std::size_t end = 0;
};

// locate_column: the column named `name` (trailing blanks ignored) in
// `header`. `line_word` names the header in the first message ("header
// line", or "header HLine").
//   Result: false after one of "ERROR: can't find ", "ERROR: can't find pipe
//           symbol preceding " and "ERROR: can't find pipe symbol after ",
//           the name (blank-filled to `name_field` characters), " in
//           <line_word>:" and the header on the next line.
bool locate_column(std::string_view header, std::string_view name, const char* line_word,
                   Column* column, skyweave::lines::LineWriter* out,
                   std::size_t name_field = 11);

// The characters of `row` from column.start to column.end, blank-filled
// where the row is shorter.
std::string column_text(std::string_view row, const Column& column);

// read_int: a whole decimal integer (blanks around it allowed, an optional
// sign); false for anything else, a blank text included.
bool read_int(std::string_view text, long long* value);

// read_double, read_real: a whole number (blanks around it allowed) as a
// double or a float; false for anything else, a blank text included.
bool read_double(std::string_view text, double* value);
bool read_real(std::string_view text, float* value);

}  // namespace merge
