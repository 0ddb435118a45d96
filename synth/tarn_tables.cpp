/*
 * Lays out TARN tables as text. tarn_table_text fixes the column widths first, then renders
 * keyword lines, names row, header rows and data rows with those same widths, so bars and cells
 * line up. The other public functions build a spec for it or write its result to a file.
 */
#include "synth/tarn_tables.h"

#include <algorithm>

#include "synth/text_files.h"

namespace skyweave::synth {

namespace {

// The array order sets the order of the header rows; row must be 0 to 4.
const std::string& header_cell(const TarnColumnSpec& c, int row) {
  const std::string* texts[] = {&c.type, &c.unit, &c.null, &c.scale, &c.zero};
  return *texts[row];
}

std::vector<int> column_widths(const TarnTableSpec& spec) {
  std::vector<int> widths;
  for (size_t k = 0; k < spec.columns.size(); ++k) {
    const TarnColumnSpec& c = spec.columns[k];
    // A given width is kept even when a text is longer. Width 0 takes the longest of the name, all
    // five header texts (printed or not) and the cells; raw lines don't count.
    size_t w = c.width;
    if (w == 0) {
      w = c.name.size();
      for (int i = 0; i < 5; ++i) w = std::max(w, header_cell(c, i).size());
      for (const TarnRow& r : spec.rows)
        if (!r.raw && k < r.cells.size()) w = std::max(w, r.cells[k].size());
    }
    widths.push_back(static_cast<int>(w));
  }
  return widths;
}

// Never cuts: a text longer than the width pushes the rest of its line to the right.
void pad(std::string* line, const std::string& text, int width) {
  line->append(text);
  if (static_cast<int>(text.size()) < width) line->append(width - text.size(), ' ');
}

std::string bar_row(const std::vector<std::string>& texts, const std::vector<int>& widths,
                    bool leading_bar) {
  std::string line = leading_bar ? "|" : "";
  for (size_t k = 0; k < widths.size(); ++k) {
    // Without the leading bar, the first column gets one more blank, so its bar stays in place:
    // width 4 gives "|a   |" or "a    |".
    pad(&line, k < texts.size() ? texts[k] : "", widths[k] + ((k == 0 && !leading_bar) ? 1 : 0));
    line.push_back('|');
  }
  return line;
}

// Cells under the bars: one blank, then each cell in its width and a blank.
std::string data_row(const TarnRow& r, const std::vector<int>& widths, TarnForm form) {
  if (r.raw) return r.line;
  std::string line = form == TarnForm::kBlank ? "" : " ";
  for (size_t k = 0; k < r.cells.size(); ++k) {
    // Cells beyond the last column have no width to follow and take their own length.
    int w = k < widths.size() ? widths[k] : static_cast<int>(r.cells[k].size());
    pad(&line, r.cells[k], w);
    if (k + 1 < r.cells.size() || form != TarnForm::kBlank) line.push_back(' ');
  }
  return line;
}

}  // namespace

TarnTableSpec tarn_keyword_table(const TarnKeywordLines& lines) {
  TarnTableSpec spec;
  // The map's keys only sort and identify the lines; the values are written whole.
  for (const auto& kv : lines) spec.keyword_lines.push_back(kv.second);
  spec.header_rows = 0;
  return spec;
}

std::string tarn_table_text(const TarnTableSpec& spec) {
  std::vector<std::string> lines = spec.keyword_lines;
  if (spec.fixed_length) lines.push_back("\\fixlen = T");
  std::vector<int> widths = column_widths(spec);
  if (spec.form != TarnForm::kBlank) {
    std::vector<std::string> names;
    for (const TarnColumnSpec& c : spec.columns) names.push_back(c.name);
    bool leading = spec.form == TarnForm::kBars;
    lines.push_back(bar_row(names, widths, leading));
    for (int i = 0; i < spec.header_rows && i < 5; ++i) {
      std::vector<std::string> texts;
      for (const TarnColumnSpec& c : spec.columns) texts.push_back(header_cell(c, i));
      // Header rows start with a bar even when the names row does not; the bars still fall in the
      // same places.
      lines.push_back(bar_row(texts, widths, true));
    }
  }
  for (const TarnRow& r : spec.rows) lines.push_back(data_row(r, widths, spec.form));
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    text += lines[i];
    // Line ends always separate lines; final_newline decides only about the one after the last
    // line.
    if (i + 1 < lines.size() || spec.final_newline) text += spec.line_end;
  }
  return text;
}

std::string write_tarn_table(const TempDir& dir, const std::string& name,
                             const TarnTableSpec& spec) {
  std::string path = dir.file(name);
  write_text_file(path, tarn_table_text(spec));
  return path;
}

TarnTableSpec tarn_numeric_table(int rows, int cols) {
  TarnTableSpec spec;
  // Sized from rows * cols, one more than the largest cell: 10 x 10 gives width 3 though the cells
  // end at 99. The product is taken in long long so large tables do not overflow int.
  int digits = static_cast<int>(std::to_string(static_cast<long long>(rows) * cols).size());
  for (int c = 0; c < cols; ++c) {
    std::string name = "c" + std::to_string(c);
    spec.columns.emplace_back(name, std::max(digits, static_cast<int>(name.size())), "int");
  }
  spec.rows.reserve(rows);
  for (int r = 0; r < rows; ++r) {
    std::vector<std::string> cells;
    for (int c = 0; c < cols; ++c)
      cells.push_back(std::to_string(static_cast<long long>(r) * cols + c));
    spec.rows.emplace_back(std::move(cells));
  }
  return spec;
}

}  // namespace skyweave::synth
