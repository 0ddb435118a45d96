// The text rules of the TARN format, free of I/O: keyword lines, column
// layout of the names row, header-row cells, data cells and numbers.
// Shared by the reader and by the writer (which checks what it writes
// against the same rules).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/table/tarn.h"

// Interprets one backslash line (at most its first 256 characters).
//   Returned: *rec the keyword (type code, name, value, comment).
//   Result:   0 keyword; 4 comment line (rec untouched).
int tarn_parse_keyword(const char* line, size_t len, TblKeyword* rec);

// Column layout of a names row.
//   Returned: ends[k] the end position and names[k] the name of column k
//             (blanks removed, at most 799 characters, unnamed columns
//             "field.%d"); *bar_form whether the row holds a "|".
void tarn_names_layout(const char* line, size_t len, std::vector<int>* ends,
                       std::vector<std::string>* names, bool* bar_form);

// First character (inclusive) and one past the last character of the span
// of column k among ncols columns with the given end positions.
void tarn_cell_span(const std::vector<int>& ends, int k, long* from, long* to);

// Whether a value runs across either end of the span [from, to) of a data
// line: the characters on both sides of the boundary are not blank (a
// character beyond the line's end counts as blank).
bool tarn_span_crossed(const char* line, long len, long from, long to);

// Text of a header-row cell: characters from..to (inclusive) of the row
// without "|", trimmed of blanks; a cell of blanks only gives " ". At most
// 79 characters.
std::string tarn_header_text(const char* line, size_t len, long from, long to);

// Trims blanks (not tabs) on both sides of [*begin, *end).
void tarn_trim(const char** begin, const char** end);

// Whole-text integer and floating-point conversions (format rules).
//   Result: 0; -10 empty or not a number (out set to 0).
int tarn_to_int(const char* text, int* out);
int tarn_to_double(const char* text, double* out);  // tries D exponents too (copy)

// Number texts the writer puts into a file: "%f" when it reads back to the
// same double, otherwise the shortest "%.*g" text that does.
std::string tarn_number_text(double v);
// Shortest text that reads back as exactly v.
std::string tarn_shortest_text(double v);

// Type word of the type row for a type text ("real", "int", "float",
// "double", "char" by its first letter, either case); the text itself for
// any other letter.
std::string tarn_type_word(const std::string& type);

// Lower-case first character of text after blanks and tabs (0 when none).
char tarn_type_letter(const char* text);

// Case-insensitive test whether name begins with "comment" or "history".
bool tarn_is_comment_name(const char* name);
