// Composing a written table: the column layout (widths wide enough for every
// text and value, the header rows that positional reading needs), the
// header, the data rows, and the in-place replacement of a linked input.
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "support/table/tarn_format.h"
#include "support/table/tarn_stream.h"

enum TblHeaderRow { kRowName = 0, kRowType, kRowUnit, kRowNull, kRowScale, kRowZero, kRowCount };

struct TblLayout {
  struct Col {
    bool own = false;
    int index = 0;  // input or own column index
    int width = 0;
    bool numeric = false;  // not a text column
    bool token = false;    // empty cells are written as the null token
    std::string texts[kRowCount];
  };
  std::vector<Col> cols;
  int header_rows = 2;
};

namespace {

// Null text given to a copied numeric column that had none when a nulls
// row has to be written, so its empty (null) cells stay null on read-back.
const char* const kNullToken = "null";

bool is_blank(const std::string& s) { return s.find_first_not_of(' ') == std::string::npos; }

// Whether an input column's scale (zero) text differs from the default.
bool input_differs(const std::string& text, double deflt) {
  if (text.empty()) return false;
  double v = 0.0;
  return tarn_to_double(text.c_str(), &v) != TBL_OK || v != deflt;
}

// The scale or zero cell of an own column: the default as "1" or "0"; a
// whole number of an int column as an integer, so int reads can use it.
std::string own_number_cell(const TblColumn& c, double v, double deflt, const std::string& text) {
  if (v == deflt) return deflt == 1.0 ? "1" : "0";
  if (tarn_type_letter(c.type.c_str()) == 'i' && std::floor(v) == v && std::fabs(v) <= INT_MAX)
    return std::to_string(static_cast<int>(v));
  return text;
}

void own_value_text(const TblColumn& c, const TblColValues& v, int r, std::string* out) {
  char buf[512];
  switch (tarn_type_letter(c.type.c_str())) {
    case 'r':
    case 'f':
      std::snprintf(buf, sizeof buf, "%.*f", c.prec, v.dvals[r]);
      break;
    case 'd':
      std::snprintf(buf, sizeof buf, "%.*e", c.prec, v.dvals[r]);
      break;
    case 'i':
      std::snprintf(buf, sizeof buf, "%d", v.ivals[r]);
      break;
    default:
      *out = v.svals[r];
      return;
  }
  *out = buf;
}

bool row_kept(const TblStream* in, int r) {
  return in == nullptr || r >= static_cast<int>(in->rowdel.size()) || in->rowdel[r] == 0;
}

void add_columns(int h, int in, TblLayout* lay) {
  if (in >= 0) {
    const TblStream* t = tbl_stream_record(in);
    for (int k = 0; k < t->ncols; ++k) {
      const TblColumn& c = t->cols[k];
      if (c.deleted) continue;
      TblLayout::Col col;
      col.index = k;
      col.width = c.width;
      col.numeric = tarn_type_letter(c.type.c_str()) != 'c';
      std::string texts[] = {
          c.name, tarn_type_word(c.type),          c.unit,
          c.null, c.scale.empty() ? "1" : c.scale, c.zero.empty() ? "0" : c.zero};
      for (int i = 0; i < kRowCount; ++i) col.texts[i] = texts[i];
      lay->cols.push_back(col);
    }
  }
  const TblStream* t = tbl_stream_record(h);
  for (int k = 0; k < t->ncols; ++k) {
    const TblColumn& c = t->cols[k];
    TblLayout::Col col;
    col.own = true;
    col.index = k;
    col.width = c.width;
    col.numeric = tarn_type_letter(c.type.c_str()) != 'c';
    std::string texts[] = {c.name,
                           tarn_type_word(c.type),
                           c.unit,
                           c.null,
                           own_number_cell(c, c.scale_value, 1.0, c.scale),
                           own_number_cell(c, c.zero_value, 0.0, c.zero)};
    for (int i = 0; i < kRowCount; ++i) col.texts[i] = texts[i];
    lay->cols.push_back(col);
  }
}

// Header rows are read by position, so every row before the last needed one is written.
void choose_header_rows(int h, int in, TblLayout* lay) {
  bool need[kRowCount] = {true, true, false, false, false, false};
  for (const TblLayout::Col& col : lay->cols) {
    if (!is_blank(col.texts[kRowUnit])) need[kRowUnit] = true;
    if (!is_blank(col.texts[kRowNull])) need[kRowNull] = true;
    if (col.own) {
      const TblColumn& c = tbl_stream_record(h)->cols[col.index];
      need[kRowScale] = need[kRowScale] || c.scale_value != 1.0;
      need[kRowZero] = need[kRowZero] || c.zero_value != 0.0;
    } else {
      const TblColumn& c = tbl_stream_record(in)->cols[col.index];
      need[kRowScale] = need[kRowScale] || input_differs(c.scale, 1.0);
      need[kRowZero] = need[kRowZero] || input_differs(c.zero, 0.0);
    }
  }
  lay->header_rows = 2;
  for (int i = kRowUnit; i < kRowCount; ++i)
    if (need[i]) lay->header_rows = i + 1;
}

// Widens every column to its widest header text and value; marks copied
// numeric columns without a null text whose empty cells need the null token.
int scan_values(int h, int in, int nrows, TblLayout* lay) {
  const TblStream* tin = in >= 0 ? tbl_stream_record(in) : nullptr;
  const TblStream* t = tbl_stream_record(h);
  bool nulls_row = lay->header_rows > kRowNull;
  std::string text;
  for (TblLayout::Col& col : lay->cols) {
    for (int i = 0; i < lay->header_rows; ++i)
      if (static_cast<int>(col.texts[i].size()) > col.width) col.width = col.texts[i].size();
    if (col.own) {
      const TblColValues& v = t->colvals[col.index];
      for (int r = 0; r < v.count && r < nrows; ++r) {
        if (!row_kept(tin, r)) continue;
        own_value_text(t->cols[col.index], v, r, &text);
        if (static_cast<int>(text.size()) > col.width) col.width = text.size();
      }
      continue;
    }
    bool empty_cell = false;
    for (int r = 0; r < nrows; ++r) {
      if (!row_kept(tin, r)) continue;
      int status = 0;
      const char* cell = tbl_colstr(in, r, col.index, &status);
      if (status != TBL_OK) return TBL_FAIL;
      size_t len = std::strlen(cell);
      empty_cell = empty_cell || len == 0;
      if (static_cast<int>(len) > col.width) col.width = static_cast<int>(len);
    }
    if (nulls_row && col.numeric && empty_cell && col.texts[kRowNull].empty()) {
      col.token = true;
      col.texts[kRowNull] = kNullToken;
      if (col.width < 4) col.width = 4;
    }
  }
  return TBL_OK;
}

void append_field(std::string* line, const std::string& text, int width) {
  line->append(text);
  if (static_cast<int>(text.size()) < width) line->append(width - text.size(), ' ');
}

int write_header(int h, int in, const TblLayout& lay, FILE* out) {
  std::string line;
  if (in >= 0) {
    const std::vector<std::string>& keylines = tbl_stream_record(in)->keylines;
    for (size_t i = 0; i < keylines.size(); ++i) {
      // Byte for byte: a keyword line may hold a NUL, which must not end
      // the line early and join the next row to it.
      line = keylines[i] + "\n";
      for (const auto& edit : tbl_stream_record(h)->keyline_edits) {
        if (edit.first == i) line = edit.second + "\n";
      }
      std::fwrite(line.data(), 1, line.size(), out);
    }
  }
  for (const TblKeyword& k : tbl_stream_record(h)->keys) {
    line = tbl_own_key_line(k) + "\n";
    std::fputs(line.c_str(), out);
  }
  for (int i = 0; i < lay.header_rows; ++i) {
    line = "|";
    for (const TblLayout::Col& col : lay.cols) {
      append_field(&line, col.texts[i], col.width);
      line.push_back('|');
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), out);
  }
  return std::ferror(out) ? TBL_FAIL : TBL_OK;
}

int write_rows(int h, int in, int nrows, const TblLayout& lay, FILE* out) {
  const TblStream* tin = in >= 0 ? tbl_stream_record(in) : nullptr;
  const TblStream* t = tbl_stream_record(h);
  std::string line, text;
  for (int r = 0; r < nrows; ++r) {
    if (!row_kept(tin, r)) continue;
    line = " ";
    for (const TblLayout::Col& col : lay.cols) {
      if (col.own) {
        own_value_text(t->cols[col.index], t->colvals[col.index], r, &text);
      } else {
        int status = 0;
        text = tbl_colstr(in, r, col.index, &status);
        if (status != TBL_OK) return TBL_FAIL;
        if (text.empty() && col.token) text = kNullToken;
      }
      if (static_cast<int>(text.size()) > col.width) return TBL_FAIL;  // header written earlier
      append_field(&line, text, col.width);
      line.push_back(' ');
    }
    line.push_back('\n');
    if (std::fwrite(line.data(), 1, line.size(), out) != line.size()) return TBL_FAIL;
  }
  return TBL_OK;
}

// The file a temporary output linked to an input replaces: the input's
// own file, links resolved.
std::string input_target(int in) {
  const std::string& input = tbl_stream_record(in)->path;
  char* real = realpath(input.c_str(), nullptr);
  std::string target = real ? real : input;
  std::free(real);
  return target;
}

// Where the table goes: the output file, or for a temporary output linked
// to an input a new file beside the input that replaces it when complete.
FILE* open_sink(int h, int in) {
  TblStream* t = tbl_stream_record(h);
  if (t->sink != nullptr) return t->sink;
  if (!t->tmp_output || in < 0) return t->sink = t->fp;
  if (!t->output.begin_update(input_target(in))) return nullptr;
  t->sink = std::fopen(t->output.temp_path().c_str(), "w");
  if (t->sink == nullptr) t->output.discard();
  return t->sink;
}

// Renames a finished sink over the linked input.
int replace_input(int h) {
  TblStream* t = tbl_stream_record(h);
  bool ok = std::fflush(t->sink) == 0;
  ok = (std::fclose(t->sink) == 0) && ok;
  t->sink = nullptr;
  if (!ok || !t->output.commit()) {
    std::fputs("Error in opening input file for writing\n", stdout);
    t->output.discard();
    return TBL_FAIL;
  }
  return TBL_OK;
}

// Gives a named output its name once it is written whole.
int commit_output(int h) {
  TblStream* t = tbl_stream_record(h);
  std::string reason;
  if (!t->output.active() || t->output.commit(&reason)) return TBL_OK;
  std::printf("%s\n", reason.c_str());
  tbl_set_error(" ERROR on write");
  return TBL_FAIL;
}

// Input linked to h: -1 none; -2 linked but no longer open.
int write_input(int h) {
  const TblFileInfo* f = tbl_handle_record(h);
  const TblStream* t = tbl_stream_record(h);
  if (t->link_broken) return -2;
  if (f->linked < 0) return -1;
  if (!tbl_handle_open(f->linked) || tbl_stream_record(f->linked)->write_mode) return -2;
  return f->linked;
}

// Row count of the output: own column 0's values, else the input's rows.
int output_rows(int h, int in, int nin) {
  const TblStream* t = tbl_stream_record(h);
  if (t->ncols > 0) return t->colvals[0].count;
  return in >= 0 ? nin : 0;
}

int header_out(int h, int in, int nrows) {
  TblStream* t = tbl_stream_record(h);
  auto lay = std::make_shared<TblLayout>();
  add_columns(h, in, lay.get());
  choose_header_rows(h, in, lay.get());
  if (scan_values(h, in, nrows, lay.get()) != TBL_OK) return TBL_FAIL;
  FILE* out = open_sink(h, in);
  if (out == nullptr) {
    std::fputs("Error in opening input file for writing\n", stdout);
    return TBL_FAIL;
  }
  if (write_header(h, in, *lay, out) != TBL_OK) return TBL_FAIL;
  t->layout = lay;
  t->header_written = true;
  return TBL_OK;
}

}  // namespace

int tbl_writhdr(int h) {
  if (!tbl_handle_open(h) || !tbl_stream_record(h)->write_mode) return TBL_FAIL;
  if (tbl_stream_record(h)->header_written) return TBL_OK;
  int in = write_input(h);
  if (in == -2) {
    tbl_set_error("File not open.");
    return TBL_FAIL;
  }
  int nin = 0;
  if (in >= 0) tbl_numcheck(in, &nin);
  return header_out(h, in, output_rows(h, in, nin));
}

int tbl_write(int h) {
  if (!tbl_handle_open(h) || !tbl_stream_record(h)->write_mode) return TBL_FAIL;
  TblStream* t = tbl_stream_record(h);
  if (t->written) {
    tbl_set_error("Table already written.");
    return TBL_FAIL;
  }
  int in = write_input(h);
  if (in == -2) {
    tbl_set_error("File not open.");
    return TBL_FAIL;
  }
  int nin = 0;
  if (in >= 0) {
    int rc = tbl_numcheck(in, &nin);
    if (rc != TBL_OK && rc != TBL_EOF) return TBL_FAIL;
  }
  int nrows = output_rows(h, in, nin);
  // Every check comes before the first byte is written.
  if (in >= 0 && nin != nrows) {
    std::printf("Number of data rows is different in input (%d) and output table (%d)\n", nin,
                nrows);
    return TBL_FAIL;
  }
  for (const TblColValues& v : t->colvals)
    if (v.count != nrows) {
      std::fputs("Inconsistent no of elements for output columns\n", stdout);
      return TBL_FAIL;
    }
  if (!t->header_written && header_out(h, in, nrows) != TBL_OK) return TBL_FAIL;
  errno = 0;
  const bool rows = write_rows(h, in, nrows, *t->layout, t->sink) == TBL_OK;
  const bool flushed = std::fflush(t->sink) == 0 && std::ferror(t->sink) == 0;
  if (!rows || !flushed) {
    // A write the system refused (a full disk) is named with its reason.
    const char* path = tbl_handle_record(h)->path;
    if (!flushed && path[0] != '\0')
      std::printf("%s: %s\n", path, std::strerror(errno != 0 ? errno : EIO));
    tbl_set_error(" ERROR on write");
    return TBL_FAIL;
  }
  t->written = true;
  if (t->sink != t->fp) return replace_input(h);
  return commit_output(h);
}
