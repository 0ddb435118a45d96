// Text layout of the tables that place frames or tiles on the grid
// reference frame: one row per frame or tile, "%8d %6d %6d %9d %9d  %-s",
// with the file name last. Readers take every column as the characters
// between its two bars, so a name longer than the last column would be cut
// on reading back: that column is widened, blanks added on both sides of
// its title, exactly when a name to be written needs it. A table whose
// names all fit keeps its fixed layout byte for byte.
#pragma once

#include <cstddef>
#include <string>

// Blanks added to the left and right of the last column's titles.
struct NameColumnPadding {
  std::size_t left = 0, right = 0;
};

// name_column_padding: the padding that lets a column of `span` name
// characters hold `longest` characters: none while longest <= span, else
// longest - span blanks, the odd one on the right.
NameColumnPadding name_column_padding(std::size_t span, std::size_t longest_name);

// geometry_table_header: the geometry table's keyword line and column rows.
// The keyword line "\char OUTPUT_DIR = <dir>" is written only when `dir` is
// not empty. The column rows are 122 characters long, bars at positions 0,
// 9, 16, 23, 33, 43 and 121 (77 name characters), widened for longer names.
std::string geometry_table_header(const std::string& dir, std::size_t longest_name);

// geometry_table_row: "%8d %6d %6d %9d %9d  %-s\n" (id, sizes, offsets, name).
std::string geometry_table_row(int id, int image_x, int image_y, int offset_x, int offset_y,
                               const std::string& name);
