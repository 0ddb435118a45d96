// Tables the programs write, read back with the suite's TARN reader: the
// keywords, and the rows of tables whose first five columns are integers
// (tile, placement and geometry tables). Part of the test-support tables
// library, which links the table family (the base test-support library
// does not, since that family's own tests use it).
#pragma once

#include <array>
#include <map>
#include <string>
#include <vector>

namespace skyweave::testing {

// The keywords of a table (name -> value text; of a repeated keyword the
// last one).
using TarnKeywords = std::map<std::string, std::string>;

// The keywords of the table at `path`; throws std::runtime_error when it
// cannot be opened.
TarnKeywords read_tarn_keywords(const std::string& path);

// The column names, keywords and the values of the first five (integer)
// columns of every row; `texts` holds the text_column's cells when asked.
struct TarnIntRows {
  std::vector<std::string> columns;
  std::vector<std::array<int, 5>> rows;
  std::vector<std::string> texts;
  TarnKeywords keywords;
};

// Reads the table at `path`; a table of fewer than five columns gives no
// rows. text_column >= 0 also collects that column's texts. Throws
// std::runtime_error when it cannot be opened or a row does not read.
TarnIntRows read_int_rows(const std::string& path, int text_column = -1);

// Every column's name and type text and every cell's trimmed text, as the
// reader sees them, with the keywords.
struct TarnCells {
  std::vector<std::string> names, types;
  std::vector<std::vector<std::string>> rows;
  TarnKeywords keywords;
};

// Reads the table at `path` cell by cell. Throws std::runtime_error when
// it cannot be opened or a cell does not read.
TarnCells read_tarn_cells(const std::string& path);

}  // namespace skyweave::testing
