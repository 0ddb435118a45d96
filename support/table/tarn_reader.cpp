// The tbl_ reading operations over the stream layer: open and close, row
// counts, cells as text, double or int, columns and keywords.
#include <sys/stat.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/common/plain_file.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"
#include "support/table/tarn_format.h"
#include "support/table/tarn_stream.h"

namespace {

void copy_text(char* dst, size_t size, const std::string& src) {
  size_t n = src.size() < size - 1 ? src.size() : size - 1;
  std::memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

// The open test comes first, so the stream record is looked up only for an open handle. Handles
// opened for writing are refused.
bool readable(int h) { return tbl_handle_open(h) && !tbl_stream_record(h)->write_mode; }

bool fixed_form(const TblStream& t) { return t.fix == 'T'; }

// Loads data row `row` of a fixed-length table into the line buffer.
int fixed_row(TblStream* t, int row) {
  // A negative row counts as beyond the table, the same answer as for a row past the end.
  if (row < 0) return TBL_EOF;
  // Widening to long long before the product keeps large tables from overflowing int. With 200 key
  // bytes and 50-byte rows, row 3 starts at 350.
  long long off = t->key_bytes + static_cast<long long>(row) * t->rec_bytes;
  if (off >= t->buffer_size) return TBL_EOF;
  // vesk_add holds the offset of the row in the buffer, so reading several cells of one row
  // touches the file once.
  if (off == t->vesk_add && t->line_valid) return TBL_OK;
  size_t want = static_cast<size_t>(t->rec_bytes) + 1;
  if (t->linesize < want) {
    // The old buffer and its size stay in place until realloc succeeds, so a failure leaves the
    // stream usable.
    char* grown = static_cast<char*>(std::realloc(t->line, want));
    if (grown == nullptr) return TBL_NOMEM;
    t->line = grown;
    t->linesize = want;
  }
  // The offset is invalidated before the file is touched. Otherwise a failed seek or read could
  // leave the old offset matching a half-overwritten buffer.
  t->vesk_add = -1;
  if (std::fseek(t->fp, static_cast<long>(off), SEEK_SET) != 0) return TBL_READERR;
  size_t got = std::fread(t->line, 1, static_cast<size_t>(t->rec_bytes), t->fp);
  // A short read is an error only when the stream reports one; at the end of the file the row is
  // simply shorter.
  if (got < static_cast<size_t>(t->rec_bytes) && std::ferror(t->fp)) return TBL_READERR;
  // The row ends at its first newline, and a carriage return before that is dropped. len never
  // exceeds rec_bytes, so the terminating zero fits into the extra byte allocated above.
  const void* lf = std::memchr(t->line, '\n', got);
  long len = lf ? static_cast<const char*>(lf) - t->line : static_cast<long>(got);
  if (len > 0 && t->line[len - 1] == '\r') --len;
  t->line[len] = '\0';
  t->linelen = len;
  t->line_valid = true;
  t->vesk_add = off;
  return TBL_OK;
}

// Positions the table on data row `row` (either form).
int position_row(int h, int row) {
  TblStream* t = tbl_stream_record(h);
  return fixed_form(*t) ? fixed_row(t, row) : vesk_read(h, row);
}

// Returns null for an index out of range but does not check the handle, so callers must have done
// that first.
const TblColumn* column_of(int h, int col) {
  const TblStream* t = tbl_stream_record(h);
  return (col >= 0 && col < t->ncols) ? &t->cols[col] : nullptr;
}

int number_check(int h, int col, int type) {
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  if (column_of(h, col) == nullptr) return TBL_NOCOL;
  if (type != TBL_TYPE_DOUBLE && type != TBL_TYPE_INT) return TBL_BADTYPE;
  return TBL_OK;
}

// Scale or zero text as a number of the requested type; `fallback` when empty.
int header_number(const std::string& text, int type, int fallback, void* out) {
  // An empty header cell is a success that yields the fallback. Text that is present must be whole
  // in the requested type: "0.5" reads as double but gives TBL_CONVERT as int.
  if (type == TBL_TYPE_INT) {
    if (text.empty()) return *static_cast<int*>(out) = fallback, TBL_OK;
    return tarn_to_int(text.c_str(), static_cast<int*>(out));
  }
  if (text.empty()) return *static_cast<double*>(out) = fallback, TBL_OK;
  return tarn_to_double(text.c_str(), static_cast<double*>(out));
}

// Converts a non-null cell text and applies the column's scale and zero.
int scaled_value(const TblColumn& c, int type, char* text, void* out) {
  if (type == TBL_TYPE_DOUBLE) {
    double* o = static_cast<double*>(out);
    *o = 0.0;
    // Only the status fields of the requested type count, so a column can be readable as double
    // and refused as int. *out is already 0 here and stays 0 if the conversion fails, because that
    // writes to raw.
    if (c.scale_d_status != 0 || c.zero_d_status != 0) return TBL_CONVERT;
    double raw = 0.0;
    int rc = vesk_convert(text, type, &raw);
    if (rc != 0) return rc;
    return vesk_scaling(type, &c.scale_d, &c.zero_d, &raw, out);
  }
  int* o = static_cast<int*>(out);
  *o = 0;
  if (c.scale_i_status != 0 || c.zero_i_status != 0) return TBL_CONVERT;
  int raw = 0;
  int rc = vesk_convert(text, type, &raw);
  if (rc != 0) return rc;
  return vesk_scaling(type, &c.scale_i, &c.zero_i, &raw, out);
}

// Rows of a fixed-length table from the file size. Rows are as long as
// the names row, so a table without one (record length 0) has no row
// layout at all, and a row count beyond int cannot be addressed: both
// refuse the table.
bool fixed_row_count(TblStream* t, long long* rows) {
  if (t->rec_bytes <= 0) {
    tbl_set_error("Fixed-length table without a names row.");
    return false;
  }
  // The size stored here is also the limit that fixed_row tests offsets against. A file of 1230
  // bytes with 230 key bytes and 100-byte rows has 10 rows. A file shorter than its key bytes
  // would give a negative count, which becomes 0.
  struct stat st {};
  if (fstat(fileno(t->fp), &st) == 0) t->buffer_size = st.st_size;
  *rows = (t->buffer_size - t->key_bytes) / t->rec_bytes;
  if (*rows < 0) *rows = 0;
  if (*rows > INT_MAX) {
    tbl_set_error("Fixed-length table with more rows than can be counted.");
    return false;
  }
  return true;
}

// A value across a bar that bounds the cell would be read cut in two, as
// a shifted cell: the row is refused instead, with its number.
bool crosses_a_bar(int h, int row, int col) {
  // Looks at the line buffer, so position_row must have loaded this row first. The span follows
  // the rule of tarn_cell_span, and tables without bars are not checked.
  const TblStream* t = tbl_stream_record(h);
  if (!t->bar_form) return false;
  const long from = (col == 0) ? 0 : t->cols[col - 1].end;
  const long to = (col == t->ncols - 1) ? t->cols[col].end + 1L : t->cols[col].end;
  if (!tarn_span_crossed(t->line, t->linelen, from, to)) return false;
  std::printf("Error in reading input file %s: a value crosses a column bar in data row %d\n",
              t->path.c_str(), row + 1);
  tbl_set_error("A value crosses a column bar.");
  return true;
}

}  // namespace

int tbl_open(const char* path, TblFileInfo** info) {
  // A pipe or device would block the open or never end.
  if (path == nullptr || !skyweave::opens_as_plain_file(path)) return TBL_FAIL;
  // The mode is set before vesk_open is called, and this function opens for reading only.
  vesk_set_mode(VESK_READ);
  int ncols = 0;
  int s = vesk_open(path, &ncols);
  // Running out of memory keeps its own code; every other failure to open becomes TBL_FAIL.
  if (s < 0) return s == TBL_NOMEM ? TBL_NOMEM : TBL_FAIL;
  TblStream* t = tbl_stream_record(s);
  long long rows = 0;
  // The row count is settled before the table record is filled, so a refused table needs nothing
  // undone beyond closing its stream.
  if (fixed_form(*t) && !fixed_row_count(t, &rows)) {
    vesk_close(s);
    std::fputs("Error in opening input file \n", stdout);
    return TBL_FAIL;
  }
  TblFileInfo* f = tbl_handle_record(s);
  std::memset(f, 0, sizeof *f);
  copy_text(f->path, sizeof f->path, path);
  f->stream = s;
  f->fp = t->fp;
  f->kind = kTblKindTarn;
  // Handle 0 is valid, so "no link" has to be -1, which the memset above does not provide.
  f->linked = -1;
  f->ncols = ncols;
  f->nkeys = static_cast<int>(t->keys.size());
  if (fixed_form(*t)) {
    f->rows = static_cast<int>(rows);
    // No data row is loaded yet; -1 matches no row offset and forces the first fixed_row call to
    // read.
    t->vesk_add = -1;
  }
  if (info != nullptr) *info = f;
  skyweave::record_input_file(path);  // no output of the run may replace it
  return s;
}

int tbl_close(int h) {
  if (!tbl_handle_open(h)) {
    // An index outside the table range and a valid but closed handle give the same result code and
    // differ only in the message.
    tbl_set_error(h < 0 || h >= kTblMaxTables ? "NO such file reference. " : "File not open.");
    return TBL_FAIL;
  }
  // Break links both ways so a later table in a freed slot is never taken
  // for the linked one.
  for (int o = 0; o < kTblMaxTables; ++o) {
    TblFileInfo* fo = tbl_handle_record(o);
    // A null fp marks a slot not in use. The test skips such slots before their link is
    // considered.
    if (o == h || fo->fp == nullptr || fo->linked != h) continue;
    // A table being written also records that its link was lost, since linked = -1 alone looks the
    // same as never having been linked.
    if (tbl_stream_record(o)->write_mode) tbl_stream_record(o)->link_broken = true;
    fo->linked = -1;
  }
  int rc = vesk_close(h);
  // The record is cleared whatever vesk_close returned, so the slot is given up even on failure.
  // linked must be set again afterwards, because zero would name table 0.
  std::memset(tbl_handle_record(h), 0, sizeof(TblFileInfo));
  tbl_handle_record(h)->linked = -1;
  return rc;
}

int tbl_numcheck(int h, int* n) {
  *n = 0;
  if (!readable(h)) return TBL_NOTOPEN;
  if (fixed_form(*tbl_stream_record(h))) {
    *n = tbl_handle_record(h)->rows;
    return TBL_OK;
  }
  // Other tables are counted by reading row after row until one fails, so the cost grows with the
  // file. TBL_EOF is the normal end here and comes with the full count, whereas fixed-length
  // tables return TBL_OK. After a read error *n holds the rows read before it.
  for (int r = 0;; ++r) {
    int rc = vesk_read(h, r);
    if (rc != TBL_OK) return rc == TBL_EOF ? TBL_EOF : TBL_READERR;
    *n = r + 1;
  }
}

// Failures detected here also return a text, such as "File not open", so callers must test *status
// before using the result as a cell. Handle, column and row are checked in that order, and the bar
// check needs the row already loaded.
const char* tbl_colstr(int h, int row, int col, int* status) {
  if (h < 0 || h >= kTblMaxTables) {
    *status = TBL_NOSTREAM;
    return tbl_value_set("NO such file", 12);
  }
  if (!readable(h)) {
    *status = TBL_NOTOPEN;
    return tbl_value_set("File not open", 13);
  }
  if (column_of(h, col) == nullptr) {
    *status = TBL_FAIL;
    return tbl_value_set("NO such column.", 15);
  }
  int rc = position_row(h, row);
  // Anything but the end of the table is reported as TBL_READERR, a lack of memory included. The
  // returned text is "TBL_EOF" in both cases, so only *status tells them apart.
  if (rc != TBL_OK) {
    *status = rc == TBL_EOF ? TBL_EOF : TBL_READERR;
    return tbl_value_set("TBL_EOF", 7);
  }
  if (crosses_a_bar(h, row, col)) {
    *status = TBL_CROSSING;
    return tbl_value_set("TBL_CROSSING", 12);
  }
  return vesk_colstr(h, col, status);
}

int tbl_colval(int h, int row, int col, int type, void* out) {
  if (!readable(h)) return TBL_NOTOPEN;
  if (tbl_handle_record(h)->kind != kTblKindTarn) return TBL_BADTYPE;
  const TblColumn* c = column_of(h, col);
  if (c == nullptr) return TBL_NOCOL;
  if (type != TBL_TYPE_DOUBLE && type != TBL_TYPE_INT && type != TBL_TYPE_TEXT) return TBL_BADTYPE;
  int status = 0;
  const char* text = tbl_colstr(h, row, col, &status);
  if (status != TBL_OK) return status;
  // The null text is compared before any conversion, so it need not look like a number. A null
  // cell gives 0 or 0.0 with TBL_OK, and callers cannot tell it from a real zero by the result.
  if (c->null == text) {
    if (type == TBL_TYPE_DOUBLE) *static_cast<double*>(out) = 0.0;
    if (type == TBL_TYPE_INT) *static_cast<int*>(out) = 0;
    if (type == TBL_TYPE_TEXT) *static_cast<const char**>(out) = tbl_value_set("", 0);
    return TBL_OK;
  }
  if (type == TBL_TYPE_TEXT) {
    *static_cast<const char**>(out) = text;
    return TBL_OK;
  }
  // The conversion takes writable text, so it gets the value buffer instead of the const pointer.
  // That buffer must still hold this cell: no other value may be set between tbl_colstr and here.
  return scaled_value(*c, type, tbl_value_data(), out);
}

int tbl_column(int h, const char* name) {
  if (!tbl_handle_open(h) || name == nullptr) return TBL_FAIL;
  // Every negative answer from the lookup becomes TBL_FAIL.
  int k = vesk_column(h, name);
  return k < 0 ? TBL_FAIL : k;
}

int tbl_colinfo(int h, int col, TblColInfo* info) {
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  const TblColumn* c = column_of(h, col);
  if (c == nullptr) return TBL_NOCOL;
  info->width = c->width;
  info->end = c->end;
  // Each text is cut to the size of its field in *info without notice.
  copy_text(info->name, sizeof info->name, c->name);
  copy_text(info->type, sizeof info->type, c->type);
  copy_text(info->unit, sizeof info->unit, c->unit);
  copy_text(info->null, sizeof info->null, c->null);
  copy_text(info->scale, sizeof info->scale, c->scale);
  copy_text(info->zero, sizeof info->zero, c->zero);
  return TBL_OK;
}

int tbl_keyval(int h, const char* name, char* value, int* k) {
  // Both outputs are preset before any check, so a failed call leaves " " and -1. value must have
  // room for a whole keyword value, since strcpy does not limit the copy.
  if (value != nullptr) std::strcpy(value, " ");
  if (k != nullptr) *k = -1;
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  if (tbl_handle_record(h)->kind != kTblKindTarn) return TBL_BADTYPE;
  if (name == nullptr) return TBL_FAIL;
  while (*name == ' ') ++name;
  const TblStream* t = tbl_stream_record(h);
  for (size_t i = 0; i < t->keys.size(); ++i) {
    // The match is exact and case-sensitive once leading blanks of name are skipped. With
    // duplicate keywords the first one wins.
    if (std::strcmp(t->keys[i].name, name) != 0) continue;
    if (value != nullptr) std::strcpy(value, t->keys[i].value);
    // The number reported counts from 1, while tbl_keystruc takes an index from 0: the first
    // keyword gives 1 here and is record 0 there.
    if (k != nullptr) *k = static_cast<int>(i) + 1;
    return TBL_OK;
  }
  tbl_set_error("No such keyword.");
  return TBL_FAIL;
}

int tbl_keyinfo(int h, int k, char* name, char* value) {
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  int nkeys = 0;
  char n[kTblKeyTextSize], v[kTblKeyTextSize];
  // The local buffers allow either output to be null. If k is refused, name and value stay
  // untouched and the result is still TBL_OK.
  if (vesk_keyinfo(h, k, &nkeys, n, v) == TBL_OK) {
    if (name != nullptr) std::strcpy(name, n);
    if (value != nullptr) std::strcpy(value, v);
  }
  return TBL_OK;
}

int tbl_keystruc(int h, int k, TblKeyword* rec) {
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  const TblStream* t = tbl_stream_record(h);
  if (k < 0 || k >= static_cast<int>(t->keys.size())) return TBL_FAIL;
  *rec = t->keys[k];
  return TBL_OK;
}

int tbl_fileinfo(int h, TblFileInfo** info) {
  // Hands out the live record, not a copy; tbl_close clears it, so the contents hold only while
  // the table is open.
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  *info = tbl_handle_record(h);
  return TBL_OK;
}

int tbl_scale(int h, int col, int type, void* out) {
  int rc = number_check(h, col, type);
  if (rc != TBL_OK) return rc;
  // An empty scale cell reads as 1. number_check has already proved that the column exists, so the
  // pointer is not null here.
  return header_number(column_of(h, col)->scale, type, 1, out);
}

int tbl_zero(int h, int col, int type, void* out) {
  int rc = number_check(h, col, type);
  if (rc != TBL_OK) return rc;
  // As in tbl_scale, but an empty cell reads as 0.
  return header_number(column_of(h, col)->zero, type, 0, out);
}

int tbl_type(int h, int col) {
  if (!tbl_handle_open(h)) return TBL_NOTOPEN;
  if (tbl_handle_record(h)->kind != kTblKindTarn) return TBL_BADTYPE;
  // The column index is not checked here and goes to vesk_type as given.
  return vesk_type(h, col);
}
