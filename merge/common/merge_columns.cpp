/*
 * Finds columns by name in the '|' header of a table and reads cells out of its rows. A caller
 * first gets the band numbers from the srcid names, then a Column for each name it needs, cuts
 * that stretch from each row and turns the text into a number. Header errors are written to the
 * caller's LineWriter with the header itself; the number readers only return false.
 */
#include "merge/common/merge_columns.h"

#include <cerrno>
#include <cstdlib>

namespace merge {

namespace {

// Pads short names with blanks but never cuts a long one.
std::string in_field(std::string_view name, std::size_t width) {
  std::string text(name);
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

void report_with_header(skyweave::lines::LineWriter* out, const std::string& message,
                        std::string_view header) {
  out->text(message).end_line();
  out->text(trimmed(header)).end_line();
}

bool is_band_digit(char c) { return c >= '1' && c <= '9'; }

}  // namespace

std::size_t trimmed_length(std::string_view text) {
  const std::size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? 0 : last + 1;
}

std::string_view trimmed(std::string_view text) { return text.substr(0, trimmed_length(text)); }

std::string leftadj(std::string_view text) {
  // The cut comes before the leading blanks are dropped, so anything past kIdWidth is lost even
  // when the text begins with blanks.
  text = text.substr(0, kIdWidth);
  const std::size_t first = text.find_first_not_of(' ');
  std::string out(first == std::string_view::npos ? std::string_view() : text.substr(first));
  out.resize(kIdWidth, ' ');
  return out;
}

// Bands are counted from 1, so `band` needs nbands + 1 places and band[0] is left alone. The
// suffix may have one or two digits: "srcid2" gives 2 and "srcid12" gives 12. On failure the
// entries already found stay filled.
bool getidb(std::string_view header, int nbands, int band[], skyweave::lines::LineWriter* out) {
  std::string copy(header);
  for (int k = 1; k <= nbands; ++k) {
    const std::size_t at = copy.find("srcid");
    if (at == std::string::npos) {
      out->text("ERROR: can't find srcid for ordinal band #").number(k).text(" in header line:");
      report_with_header(out, "", header);
      return false;
    }
    const std::size_t digit = at + 5;
    if (digit >= copy.size() || !is_band_digit(copy[digit])) {
      out->text("ERROR: non-numeric srcid suffix for ordinal band #").number(k);
      out->text(" in header line:");
      report_with_header(out, "", header);
      return false;
    }
    band[k] = copy[digit] - '0';
    if (digit + 1 < copy.size() && is_band_digit(copy[digit + 1])) {
      band[k] = 10 * band[k] + (copy[digit + 1] - '0');
    }
    copy[at] = '%';  // the next search finds the next "srcid"
  }
  return true;
}

// In "| IDNum|    X    |" the name X is at 12, the bars around it at 7 and 17, so the column runs
// from 7 to 16. The leading bar's place belongs to the column. name_field only pads the name in
// messages.
bool locate_column(std::string_view header, std::string_view name, const char* line_word,
                   Column* column, skyweave::lines::LineWriter* out, std::size_t name_field) {
  name = trimmed(name);
  const std::string shown = in_field(name, name_field);
  const std::string tail = std::string(" in ") + line_word + ":";
  const std::size_t at = header.find(name);
  if (at == std::string_view::npos) {
    report_with_header(out, "ERROR: can't find " + shown + tail, header);
    return false;
  }
  // With the name at 0 there is nothing before it, and at - 1 would wrap round and search the
  // whole header.
  const std::size_t bar = at == 0 ? std::string_view::npos : header.rfind('|', at - 1);
  if (bar == std::string_view::npos) {
    report_with_header(out, "ERROR: can't find pipe symbol preceding " + shown + tail,
                       header);
    return false;
  }
  const std::size_t after = header.find('|', at + name.size());
  if (after == std::string_view::npos || after >= trimmed_length(header)) {
    report_with_header(out, "ERROR: can't find pipe symbol after " + shown + tail,
                       header);
    return false;
  }
  column->start = bar;
  column->end = after - 1;
  return true;
}

// The result has the column's full width even when the row ends early; missing places are blanks,
// which the number readers refuse.
std::string column_text(std::string_view row, const Column& column) {
  std::string text(column.end - column.start + 1, ' ');
  if (column.start < row.size()) {
    const std::string_view part = row.substr(column.start, text.size());
    text.replace(0, part.size(), part);
  }
  return text;
}

bool read_int(std::string_view text, long long* value) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string token(trimmed(text.substr(first)));
  std::size_t i = token[0] == '+' || token[0] == '-' ? 1 : 0;
  // A sign alone is not a number.
  if (i == token.size()) return false;
  for (; i < token.size(); ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  // strtoll sets errno but never clears it, so an old ERANGE would otherwise reject a good value.
  errno = 0;
  *value = std::strtoll(token.c_str(), nullptr, 10);
  return errno != ERANGE;
}

bool read_double(std::string_view text, double* value) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string token(trimmed(text.substr(first)));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(token.c_str(), &end);
  // The whole token must be used: "1.5x" fails, and *value is left as it was.
  if (end != token.c_str() + token.size() || errno == ERANGE) return false;
  *value = v;
  return true;
}

bool read_real(std::string_view text, float* value) {
  double v = 0.0;
  if (!read_double(text, &v)) return false;
  *value = static_cast<float>(v);
  return true;
}

}  // namespace merge
