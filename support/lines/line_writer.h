// Free-format lines of the report tools' terminal output and text files:
// items written one after another under the 80-column line rule.
//
// A line that holds anything begins with one blank, followed by its items
// without separators. A number item is a blank and its decimal digits
// (a minus sign first when negative). An item whose last character would
// reach column 80 of a line that already holds an item starts a new line,
// with its own leading blank; on a line that holds nothing yet the item is
// written whole however long it is, so an item is never split. An empty
// line is a bare line end. Columns count from 1.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace skyweave::lines {

// The first column that no item may reach on a line that already holds one.
inline constexpr std::size_t kLineLimitColumn = 80;

class LineWriter {
 public:
  // Given: out  the stream written (not owned; stays open after the writer).
  explicit LineWriter(std::FILE* out) : out_(out) {}
  LineWriter(const LineWriter&) = delete;
  LineWriter& operator=(const LineWriter&) = delete;

  // text
  // Given:   item  the characters of one item, without a line end.
  // Effect:  writes the item under the line rule; an empty item writes
  //          nothing.
  // Returns: this writer.
  LineWriter& text(std::string_view item);

  // number
  // Given:   value  written as a blank and its decimal digits ("-" first
  //          when negative), one item under the line rule.
  // Returns: this writer.
  LineWriter& number(long long value);

  // end_line
  // Effect:  ends the current line; with nothing on it, writes a bare line
  //          end (an empty line).
  // Returns: this writer.
  LineWriter& end_line();

  // ok
  // Returns: false once a write to the stream has failed.
  bool ok() const { return ok_; }

 private:
  void put(std::string_view item);
  void write(std::string_view characters);

  std::FILE* out_;
  std::size_t column_ = 0;  // last column written on the current line; 0: nothing yet
  bool ok_ = true;
};

}  // namespace skyweave::lines
