// Geometry-table layout and the widening of its name column.
#include "support/geometry/geom_table.h"

#include <cstdio>

namespace {

// The name column lies between the bars at 43 and 121, positions 44 to 120, which makes 77
// characters.
constexpr std::size_t kGeometryNameSpan = 77;  // name characters of the geometry table

}  // namespace

NameColumnPadding name_column_padding(std::size_t span, std::size_t longest_name) {
  NameColumnPadding p;
  // This return also protects the unsigned subtraction below, which would wrap for a shorter name.
  if (longest_name <= span) return p;
  const std::size_t extra = longest_name - span;
  // With span 77 and a longest name of 80, extra is 3: 1 blank goes left and 2 go right.
  p.left = extra / 2;
  p.right = extra - extra / 2;
  return p;
}

std::string geometry_table_header(const std::string& dir, std::size_t longest_name) {
  const NameColumnPadding pad = name_column_padding(kGeometryNameSpan, longest_name);
  std::string text;
  if (!dir.empty()) text += "\\char OUTPUT_DIR = " + dir + "\n";
  text += "|image_id|ImageX|ImageY| OffsetX | OffsetY | " + std::string(33 + pad.left, ' ') +
          " filename " + std::string(33 + pad.right, ' ') + "|\n";
  text += "| int    | int  |  int |   int   |    int  | " + std::string(35 + pad.left, ' ') +
          " char " + std::string(35 + pad.right, ' ') + "|\n";
  return text;
}

std::string geometry_table_row(int id, int image_x, int image_y, int offset_x, int offset_y,
                               const std::string& name) {
  // Five ints of at most 11 characters, 6 blanks and the terminator take 62 bytes.
  char head[64];
  std::snprintf(head, sizeof head, "%8d %6d %6d %9d %9d  ", id, image_x, image_y, offset_x,
                offset_y);
  return head + name + "\n";
}
