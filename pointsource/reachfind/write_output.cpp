// The output table: the source table's text, line for line, with FitX and
// FitY appended to its "|" lines and data rows and the parameter echo
// before its first "|" line.
//
// The appended cells line up under their new columns only when a data row
// is one character shorter than the first "|" line; rows are brought to
// that length first (trailing blanks removed or added), so that tables
// whose rows run to the header's full length read back as well.
#include <cstdio>
#include <string>
#include <vector>

#include "pixcore/file.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pointsource/reachfind/reachfind.h"

namespace reachfind {

using pixcore::object;

namespace {

enum class LineKind { kHeader, kKeyword, kSeparator, kData };

// "-" lines are separators, which the table reader skips; empty lines are
// data rows, as the reader counts them.
LineKind kind_of(const std::string& line) {
  if (!line.empty() && line[0] == '|') return LineKind::kHeader;
  if (!line.empty() && line[0] == '\\') return LineKind::kKeyword;
  if (!line.empty() && line[0] == '-') return LineKind::kSeparator;
  return LineKind::kData;
}

std::string without_trailing_blanks(const std::string& line) {
  const size_t end = line.find_last_not_of(' ');
  return end == std::string::npos ? std::string() : line.substr(0, end + 1);
}

// Fatal reports against an object of the run (level 2).
void refuse(const char* message, int status) {
  object owner;
  object::Stat.PrintErrorMessage(&owner, message, status);
}
void refuse(const char* message, const char* text, int status) {
  object owner;
  object::Stat.PrintErrorMessage(&owner, message, text, status);
}

}  // namespace

bool CopyTable(const std::vector<std::string>& lines, int rows, const std::vector<int>& fit_x,
               const std::vector<int>& fit_y, TableCopy* copy) {
  int data_lines = 0;
  for (const std::string& line : lines) data_lines += kind_of(line) == LineKind::kData;
  if (data_lines != rows) {
    char text[96];
    std::snprintf(text, sizeof text, "the table has %d data lines and %d rows", data_lines, rows);
    refuse(text, code::kSize);
    return false;
  }
  size_t row_length = 0;  // the first "|" line's length less one
  int row = 0;
  std::string* out = &copy->head;
  for (const std::string& given : lines) {
    std::string line = given;
    switch (kind_of(given)) {
      case LineKind::kHeader:
        line = without_trailing_blanks(given);
        if (out == &copy->head) {
          row_length = line.size() - 1;
          line += "     FitX|     FitY|";
          out = &copy->body;
        } else {
          line += "i        |i        |";
        }
        break;
      case LineKind::kData: {
        line = without_trailing_blanks(given);
        if (out == &copy->body && line.size() > row_length) {
          char text[64];
          std::snprintf(text, sizeof text, "data row %d reaches beyond the header", row + 1);
          refuse(text, code::kSize);
          return false;
        }
        if (line.size() < row_length) line.append(row_length - line.size(), ' ');
        char cells[32];
        std::snprintf(cells, sizeof cells, "  %8d  %8d", fit_x[static_cast<size_t>(row)],
                      fit_y[static_cast<size_t>(row)]);
        line += cells;
        ++row;
        break;
      }
      case LineKind::kKeyword:
      case LineKind::kSeparator:
        break;
    }
    if (line.size() > static_cast<size_t>(kMaxLine)) {
      refuse("the line is too long", line.substr(0, kMaxLine).c_str(), code::kLineTooLong);
      return false;
    }
    *out += line;
    *out += '\n';
  }
  return true;
}

namespace {

// Every line of the source table whole, without its newline.
std::vector<std::string> read_lines(pixcore::File& source) {
  std::vector<std::string> lines;
  const int count = source.NumberLines();
  std::vector<char> buffer(static_cast<size_t>(kMaxLine) + 1);
  for (int k = 1; k <= count; ++k) {
    const int length = source.ReadNumberedLine(buffer.data(), k, kMaxLine);
    if (length < 0) break;
    // A line longer than the limit is too long whatever is appended to it;
    // its length is that of the whole line, not of the part read.
    if (length > kMaxLine) refuse("the line is too long", buffer.data(), code::kLineTooLong);
    lines.emplace_back(buffer.data());
  }
  return lines;
}

}  // namespace

void WriteOutput(const std::vector<int>& fit_x, const std::vector<int>& fit_y, int rows) {
  pixcore::File source(kInputTable, pixcore::kRequired);
  pixcore::File output(kOutputTable, pixcore::kRequired);
  source.Parse();
  output.Parse();
  source.Open("r");
  TableCopy copy;
  const bool whole = CopyTable(read_lines(source), rows, fit_x, fit_y, &copy);
  source.Close();
  if (!whole || output.Open("w") != 0) return;
  std::fputs(copy.head.c_str(), output.stream);
  object::Stat.list.TableOutput(output.stream);
  std::fputs(copy.body.c_str(), output.stream);
  output.Close();
}

}  // namespace reachfind
