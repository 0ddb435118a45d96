// TARN table fixtures: table texts built from columns, rows and keyword
// lines in the forms the format allows (bars with and without a leading
// bar, the blank form, the fixed-length form), written into a TempDir.
// Independent of the table library, so tests compare it with a text they
// did not produce through the code under test.
#pragma once

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "synth/temp_dir.h"

namespace skyweave::synth {

struct TarnColumnSpec {
  TarnColumnSpec(std::string name_, int width_ = 0, std::string type_ = "", std::string unit_ = "",
                 std::string null_ = "", std::string scale_ = "", std::string zero_ = "")
      : name(std::move(name_)),
        width(width_),
        type(std::move(type_)),
        unit(std::move(unit_)),
        null(std::move(null_)),
        scale(std::move(scale_)),
        zero(std::move(zero_)) {}
  std::string name;
  int width = 0;  // characters between the bars; 0: wide enough for every text
  // Header-row texts by position: type, unit, null, scale, zero.
  std::string type, unit, null, scale, zero;
};

// One data row: cells (padded into the columns) or a raw line written as is.
struct TarnRow {
  TarnRow(std::initializer_list<std::string> c) : cells(c) {}
  TarnRow(std::vector<std::string> c) : cells(std::move(c)) {}
  static TarnRow raw_line(std::string line) {
    TarnRow r{};
    r.raw = true;
    r.line = std::move(line);
    return r;
  }
  std::vector<std::string> cells;
  bool raw = false;
  std::string line;
};

enum class TarnForm {
  kBars,              // "|a   |b   |" names row and header rows
  kBarsNoLeadingBar,  // "a    |b   |": no header rows are read; also data row 0
  kBlank,             // no bars: the first row's words are the columns (and data row 0)
};

struct TarnTableSpec {
  std::vector<std::string> keyword_lines;  // whole lines, e.g. "\\int NAXIS1 = 512"
  std::vector<TarnColumnSpec> columns;
  std::vector<TarnRow> rows;
  TarnForm form = TarnForm::kBars;
  int header_rows = 1;        // bar rows after the names row: 0..5 (type, unit, null, scale, zero)
  bool fixed_length = false;  // adds the keyword line "\fixlen = T"
  bool final_newline = true;  // false: the last line has no line feed
  std::string line_end = "\n";  // "\r\n" for carriage-return line ends
};

// Keyword lines (whole lines) by keyword name, so a test can replace or
// drop one keyword of a base set.
using TarnKeywordLines = std::map<std::string, std::string>;

// A table of the keyword lines in name order and no header rows (callers
// add columns and rows, or further lines, as needed).
TarnTableSpec tarn_keyword_table(const TarnKeywordLines& lines);

// The table text of `spec`.
std::string tarn_table_text(const TarnTableSpec& spec);

// Writes the table text into dir/name and returns the path.
std::string write_tarn_table(const TempDir& dir, const std::string& name,
                             const TarnTableSpec& spec);

// A numeric table of `rows` x `cols` cells (column c of row r holds r*cols+c,
// columns named c0.., type "int"), used for large-table tests and benchmarks.
TarnTableSpec tarn_numeric_table(int rows, int cols);

}  // namespace skyweave::synth
