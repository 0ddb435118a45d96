#include "support/lines/line_writer.h"

#include <string>

namespace skyweave::lines {

LineWriter& LineWriter::text(std::string_view item) {
  if (!item.empty()) put(item);
  return *this;
}

LineWriter& LineWriter::number(long long value) {
  put(" " + std::to_string(value));
  return *this;
}

LineWriter& LineWriter::end_line() {
  write("\n");
  column_ = 0;
  return *this;
}

// A line holding an item ends first when this item's last character would
// reach the limit column; a line holding nothing takes the item whole.
void LineWriter::put(std::string_view item) {
  if (column_ > 0 && column_ + item.size() >= kLineLimitColumn) end_line();
  if (column_ == 0) {
    write(" ");
    column_ = 1;
  }
  write(item);
  column_ += item.size();
}

void LineWriter::write(std::string_view characters) {
  if (std::fwrite(characters.data(), 1, characters.size(), out_) != characters.size()) ok_ = false;
}

}  // namespace skyweave::lines
