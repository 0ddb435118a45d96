// Stream layer: stream records, line reading, header parsing and row
// positioning. Each stream keeps its own line buffer and row cursor, so
// tables read interleaved do not disturb one another.
#include "support/table/tarn_stream.h"

#include <sys/types.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "support/table/tarn_format.h"

namespace {

constexpr size_t kLineStart = 4096;  // first size of a line buffer
constexpr size_t kColBlock = 500;    // column records grow in blocks
constexpr size_t kKeyBlock = 1000;   // keyword records grow in blocks

TblFileInfo g_finfo[kTblMaxTables];
TblStream g_streams[kTblMaxTables];
std::string g_value;     // the shared value buffer
char g_error[256] = "";  // last error text
VeskMode g_mode = VESK_READ;

// An empty line counts as a data row, so its cells read back as empty text. That makes this more
// than the complement of is_bar_line, which rejects both empty and backslash lines.
bool is_data_line(const TblStream& t) {
  return t.linelen == 0 || (t.line[0] != '\\' && t.line[0] != '|' && t.line[0] != '-');
}

bool is_bar_line(const TblStream& t) {
  return t.linelen > 0 && (t.line[0] == '|' || t.line[0] == '-');
}

// Frees both line buffers, then puts back the default field values. The files behind fp and sink
// are not closed here, and the assignment loses their pointers, so a caller closes them first.
void reset_stream(TblStream* t) {
  std::free(t->line);
  std::free(t->scratch);
  *t = TblStream();
}

// Reads the next data line (skipping backslash and bar lines).
int next_data_line(int s) {
  // Passes on the negative code from vesk_gets at end of file or on an error, and leaves the
  // cursor srow to its callers.
  TblStream& t = g_streams[s];
  for (;;) {
    long rc = vesk_gets(s);
    if (rc < 0) return static_cast<int>(rc);
    if (is_data_line(t)) return 0;
  }
}

// Copies header row `row` (1 type .. 5 zero) of the line buffer into the columns.
void apply_header_row(TblStream* t, int row) {
  std::vector<int> ends(t->cols.size());
  for (size_t k = 0; k < t->cols.size(); ++k) ends[k] = t->cols[k].end;
  for (size_t k = 0; k < t->cols.size(); ++k) {
    // A cell runs from the end of the column before it to its own end. With ends 5 and 12, the
    // first cell spans 0 to 5 and the second 5 to 12.
    long from = (k == 0) ? 0 : ends[k - 1];
    std::string text = tarn_header_text(t->line, t->linelen, from, ends[k]);
    TblColumn& c = t->cols[k];
    // Slot 0 is null because vesk_header handles the names row. The row number must therefore be 1
    // to 5, which the loop in vesk_subtit ensures.
    std::string* dst[] = {nullptr, &c.type, &c.unit, &c.null, &c.scale, &c.zero};
    *dst[row] = text;
  }
}

// Scale and zero as numbers of both types, parsed once.
void parse_scale_zero(TblColumn* c) {
  // The defaults come first so that an empty cell means scale 1 and zero 0 with status 0. The
  // double and int forms keep separate statuses, so a text that fails as one can still be used as
  // the other.
  c->scale_d = 1.0, c->scale_i = 1, c->zero_d = 0.0, c->zero_i = 0;
  c->scale_d_status = c->scale_i_status = c->zero_d_status = c->zero_i_status = 0;
  if (!c->scale.empty()) {
    c->scale_d_status = tarn_to_double(c->scale.c_str(), &c->scale_d);
    c->scale_i_status = tarn_to_int(c->scale.c_str(), &c->scale_i);
  }
  if (!c->zero.empty()) {
    c->zero_d_status = tarn_to_double(c->zero.c_str(), &c->zero_d);
    c->zero_i_status = tarn_to_int(c->zero.c_str(), &c->zero_i);
  }
}

int stream_check(int s, const char* bad_ref) {
  if (s < 0 || s >= kTblMaxTables) {
    tbl_set_error(bad_ref);
    return TBL_FAIL;
  }
  if (g_streams[s].fp == nullptr) {
    tbl_set_error("File not open.");
    return TBL_FAIL;
  }
  return TBL_OK;
}

}  // namespace

TblFileInfo* tbl_handle_record(int h) {
  return (h >= 0 && h < kTblMaxTables) ? &g_finfo[h] : nullptr;
}

TblStream* tbl_stream_record(int h) {
  return (h >= 0 && h < kTblMaxTables) ? &g_streams[h] : nullptr;
}

bool tbl_handle_open(int h) {
  return h >= 0 && h < kTblMaxTables && g_finfo[h].fp != nullptr && g_streams[h].fp != nullptr;
}

void tbl_set_error(const char* text) {
  std::strncpy(g_error, text, sizeof g_error - 1);
  // strncpy writes no terminator when the text fills the space, so longer messages are cut at 255
  // characters and ended here.
  g_error[sizeof g_error - 1] = '\0';
}

const char* tbl_last_error() { return g_error; }

// Each call overwrites the one shared buffer, so a pointer returned earlier must be used or copied
// before the next cell is fetched.
const char* tbl_value_set(const char* text, size_t len) {
  g_value.assign(text, len);
  return g_value.c_str();
}

char* tbl_value_data() { return &g_value[0]; }

void vesk_set_mode(VeskMode mode) { g_mode = mode; }

// Picks the lowest free index but does not mark it as taken. The slot counts as used once the
// caller sets fp; until then another call would reset it and return the same index.
int vesk_mallc(int* s) {
  for (int i = 0; i < kTblMaxTables; ++i) {
    // Both records must be without a file, so a handle still held by its file record is not given
    // out again.
    if (g_streams[i].fp != nullptr || g_finfo[i].fp != nullptr) continue;
    TblStream& t = g_streams[i];
    reset_stream(&t);
    t.line = static_cast<char*>(std::calloc(kLineStart, 1));
    t.scratch = static_cast<char*>(std::calloc(kLineStart, 1));
    if (t.line == nullptr || t.scratch == nullptr || vesk_colmallc(i) != 0) {
      reset_stream(&t);
      tbl_set_error("cannot malloc() enough memory.");
      return TBL_NOMEM;
    }
    t.linesize = t.scratchsize = kLineStart;
    *s = i;
    return TBL_OK;
  }
  tbl_set_error("No free table handle.");
  return TBL_FAIL;
}

int vesk_colmallc(int s) {
  try {
    // Reserving changes capacity and not size: no column exists until vesk_submallc resizes the
    // vector.
    g_streams[s].cols.reserve(kColBlock);
    g_streams[s].colvals.reserve(kColBlock);
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc () enough memory.");
    return TBL_NOMEM;
  }
  return TBL_OK;
}

int vesk_colrallc(int s) {
  TblStream& t = g_streams[s];
  try {
    // Adds a block to the present capacity, for example 500 to 1000. The move to new storage
    // invalidates references and pointers to existing columns.
    t.cols.reserve(t.cols.capacity() + kColBlock);
    t.colvals.reserve(t.colvals.capacity() + kColBlock);
  } catch (const std::bad_alloc&) {
    tbl_set_error("cannot malloc() enough memory.");
    return TBL_NOMEM;
  }
  return TBL_OK;
}

int vesk_keymallc(int s) {
  try {
    g_streams[s].keys.clear();
    g_streams[s].keys.reserve(kKeyBlock);
  } catch (const std::bad_alloc&) {
    tbl_set_error("cannot malloc() enough memory.");
    return TBL_NOMEM;
  }
  return TBL_OK;
}

int vesk_submallc(int s, int ncols) {
  TblStream& t = g_streams[s];
  try {
    // Grows and never shrinks the column list, so the second call from vesk_open, with the count
    // vesk_header found, leaves the parsed columns intact.
    if (static_cast<int>(t.cols.size()) < ncols) t.cols.resize(ncols);
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc() enough memory. ");
    return TBL_NOMEM;
  }
  t.srow = 0;
  return TBL_OK;
}

int vesk_valmallc(int s) {
  try {
    size_t want = g_streams[s].linesize > kLineStart ? g_streams[s].linesize : kLineStart;
    if (g_value.capacity() < want) g_value.reserve(want);
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc() enough memory. ");
    return TBL_NOMEM;
  }
  return TBL_OK;
}

// Returns the line length, where 0 is a valid empty line, so callers test for a negative code. The
// read goes into scratch, and the buffers are swapped on success; at end of file or on an error
// the previous line stays available.
long vesk_gets(int s) {
  if (stream_check(s, "NO such file reference.") != 0) return TBL_FAIL;
  TblStream& t = g_streams[s];
  if (t.at_eof) return TBL_EOF;
  ssize_t n = getline(&t.scratch, &t.scratchsize, t.fp);
  if (n < 0) {
    if (std::ferror(t.fp)) {
      tbl_set_error(" ERROR on read");
      return TBL_READERR;
    }
    // The flag makes later calls return at once without touching the file, until vesk_rewind
    // clears it.
    t.at_eof = true;
    return TBL_EOF;
  }
  if (t.scratch[n - 1] != '\n') {  // a last line without a line feed is no line
    t.at_eof = true;
    t.file_pos += n;
    return TBL_EOF;
  }
  // For "ab\r\n" at offset 10, n is 4 and the stored length 2, while file_pos moves to 14. Offsets
  // count the raw bytes because vesk_rewind seeks with them.
  long len = static_cast<long>(n) - 1;
  if (len > 0 && t.scratch[len - 1] == '\r') --len;
  t.scratch[len] = '\0';
  std::swap(t.line, t.scratch);
  // The sizes must move with their pointers, since getline relies on the size to decide when to
  // reallocate.
  std::swap(t.linesize, t.scratchsize);
  t.linelen = len;
  t.line_valid = true;
  t.line_start = t.file_pos;
  t.file_pos += n;
  return len;
}

int vesk_keyword(int s) {
  TblStream& t = g_streams[s];
  TblKeyword rec{};
  // Comment lines are not stored as keywords, but vesk_header has already kept their raw text in
  // keylines.
  if (tarn_parse_keyword(t.line, t.linelen, &rec) == TBL_COMMENT) return TBL_COMMENT;
  try {
    if (t.keys.size() == t.keys.capacity()) t.keys.reserve(t.keys.size() + kKeyBlock);
    t.keys.push_back(rec);
  } catch (const std::bad_alloc&) {
    tbl_set_error("cannot malloc() enough memory.");
    return TBL_NOMEM;
  }
  // The first fixlen keyword wins. A blank value is stored as a space, which is nonzero, so a
  // later fixlen cannot replace it.
  if (t.fix == 0 && std::strcmp(rec.name, "fixlen") == 0) {
    const char* v = rec.value;
    while (*v == ' ') ++v;
    t.fix = *v != '\0' ? *v : ' ';
  }
  return TBL_OK;
}

int vesk_barparse(int s, int col, int pos, int* n) {
  TblColumn& c = g_streams[s].cols[col];
  // Characters past namesize - 1 are dropped without an error. The limit is tested on the caller's
  // counter, not on the name itself, so the counter has to start at 0 for each column.
  if (*n < c.namesize - 1) {
    c.name.push_back(g_streams[s].line[pos]);
    ++*n;
  }
  return TBL_OK;
}

int vesk_header(int s, int* ncols) {
  TblStream& t = g_streams[s];
  *ncols = 0;
  for (;;) {
    long rc = vesk_gets(s);
    if (rc == TBL_EOF) {  // keyword lines only: no columns, no rows
      t.data_start = t.key_bytes = t.file_pos;
      // The buffer may still hold the last keyword line; marking it invalid keeps vesk_subtit and
      // vesk_read from taking it for a row.
      t.line_valid = false;
      return TBL_OK;
    }
    if (rc < 0) return TBL_FAIL;
    // The first line without a backslash is the names row. It stays in the buffer, where
    // vesk_subtit examines it next.
    if (t.line[0] != '\\') break;
    try {
      t.keylines.emplace_back(t.line, t.linelen);
    } catch (const std::bad_alloc&) {
      return TBL_NOMEM;
    }
    int krc = vesk_keyword(s);
    if (krc == TBL_NOMEM) return TBL_NOMEM;
  }
  t.rec_bytes = t.file_pos - t.line_start;
  std::vector<int> ends;
  std::vector<std::string> names;
  tarn_names_layout(t.line, t.linelen, &ends, &names, &t.bar_form);
  if (vesk_submallc(s, static_cast<int>(ends.size())) != 0) return TBL_NOMEM;
  for (size_t k = 0; k < ends.size(); ++k) {
    TblColumn& c = t.cols[k];
    c.end = ends[k];
    // The first width counts position 0 as well as the end position. Ends 7 and 15 give widths 8
    // and 8.
    c.width = (k == 0) ? ends[0] + 1 : ends[k] - ends[k - 1];
    c.name = std::move(names[k]);
  }
  t.ncols = *ncols = static_cast<int>(ends.size());
  return TBL_OK;
}

int vesk_subtit(int s) {
  TblStream& t = g_streams[s];
  t.srow = 0;
  if (!t.line_valid) return TBL_OK;  // no names row
  if (!is_bar_line(t)) {             // the names row is also data row 0
    t.data_start = t.key_bytes = t.line_start;
    return TBL_OK;
  }
  // Starts at 1 because the names row is row 0; at most five more header rows follow.
  int rows = 1;
  t.data_start = -1;
  while (rows < 6) {
    long rc = vesk_gets(s);
    if (rc == TBL_EOF) {
      t.line_valid = false;
      break;
    }
    if (rc < 0) return TBL_FAIL;
    if (!is_bar_line(t)) {
      t.data_start = t.line_start;
      break;
    }
    apply_header_row(&t, rows++);
  }
  // Reached without an offset when the file ended or all five rows were present. The data then
  // begins right after the last line read.
  if (t.data_start < 0) t.data_start = t.file_pos;
  t.key_bytes = t.data_start;
  for (TblColumn& c : t.cols) parse_scale_zero(&c);
  return TBL_OK;
}

// Success returns the handle, which may be 0, and failure a negative code. In write mode no header
// is read and the column count stays 0.
int vesk_open(const char* path, int* ncols) {
  int s = -1;
  int rc = vesk_mallc(&s);
  if (rc != 0) return rc;
  TblStream& t = g_streams[s];
  *ncols = 0;
  if (g_mode == VESK_WRITE) {
    t.write_mode = true;
    // An empty path or a single space selects an unnamed temporary file.
    t.tmp_output = path[0] == '\0' || std::strcmp(path, " ") == 0;
    // A named output is written under a temporary name beside it and gets
    // its name only when tbl_write has written it whole.
    std::string reason;
    if (t.tmp_output) {
      t.fp = std::tmpfile();
    } else if (t.output.begin(path, &reason)) {
      t.fp = std::fopen(t.output.temp_path().c_str(), "w");
      if (t.fp == nullptr) reason = std::string(path) + ": " + std::strerror(errno);
    }
    if (t.fp == nullptr) {
      std::fputs("Error in opening output file \n", stdout);
      if (!reason.empty()) std::printf("%s\n", reason.c_str());
      reset_stream(&t);
      return TBL_FAIL;
    }
    t.path = path;
    return s;
  }
  t.fp = std::fopen(path, "r");
  if (t.fp == nullptr) {
    std::fputs("Error in opening input file \n", stdout);
    reset_stream(&t);
    return TBL_FAIL;
  }
  t.path = path;
  // The order matters: vesk_header appends to the keyword list and leaves the names row in the
  // buffer, which vesk_subtit needs. The chain stops at the first failure.
  if ((rc = vesk_keymallc(s)) != 0 || (rc = vesk_header(s, ncols)) != 0 ||
      (rc = vesk_submallc(s, *ncols)) != 0 || (rc = vesk_valmallc(s)) != 0 ||
      (rc = vesk_subtit(s)) != 0) {
    std::fclose(t.fp);
    reset_stream(&t);
    return rc == TBL_NOMEM ? TBL_NOMEM : TBL_FAIL;
  }
  return s;
}

int vesk_close(int h) {
  if (h < 0 || h >= kTblMaxTables) {
    tbl_set_error("NO such file reference. ");
    return TBL_FAIL;
  }
  TblStream& t = g_streams[h];
  if (t.fp == nullptr) {
    tbl_set_error("File not open.");
    return TBL_FAIL;
  }
  // The sink may be the same file as fp, which must not be closed twice.
  if (t.sink != nullptr && t.sink != t.fp) std::fclose(t.sink);
  std::fclose(t.fp);
  reset_stream(&t);
  return TBL_OK;
}

int vesk_read(int h, int row) {
  TblStream& t = g_streams[h];
  if (row < 0) return TBL_EOF;
  // Rows count from 0 and srow is the row plus 1. With srow 6 the buffer holds row 5: asking for
  // row 2 rewinds, row 5 reads nothing, and row 7 reads two more lines.
  if (t.srow > 0 && row < t.srow - 1) {
    long rc = vesk_rewind(h);
    if (rc < 0) return static_cast<int>(rc);
  }
  if (t.srow == 0) {
    // After opening, the buffer may be invalid or hold the last header row, so lines are read
    // until a data row turns up. After a rewind, or when the first data row is already buffered,
    // nothing is read.
    while (!t.line_valid || !is_data_line(t)) {
      long rc = vesk_gets(h);
      if (rc < 0) return static_cast<int>(rc);
    }
    t.srow = 1;
  }
  // The cursor always names the data row in the buffer, also after a failure.
  while (t.srow - 1 < row) {
    int rc = next_data_line(h);
    if (rc < 0) return rc;
    ++t.srow;
  }
  return TBL_OK;
}

long vesk_rewind(int h) {
  if (stream_check(h, "No such file reference.") != 0) return TBL_FAIL;
  TblStream& t = g_streams[h];
  // A leftover error flag would make vesk_gets report a later end of file as a read error.
  std::clearerr(t.fp);
  t.srow = 0;
  t.line_valid = false;
  t.at_eof = false;
  if (std::fseek(t.fp, static_cast<long>(t.data_start), SEEK_SET) != 0) {
    tbl_set_error(" ERROR on read");
    return TBL_READERR;
  }
  t.file_pos = t.data_start;
  // Loads the first data row but leaves srow at 0; vesk_read then counts that line as row 0
  // without reading it again.
  int rc = next_data_line(h);
  if (rc < 0) return rc;
  return t.linelen;
}

// Works on the line now in the buffer, so vesk_read must have positioned the row. The column index
// is not checked here and must lie within 0 to ncols - 1.
const char* vesk_colstr(int h, int col, int* status) {
  TblStream& t = g_streams[h];
  // The span of the column (the last one takes in its closing bar).
  long from = (col == 0) ? 0 : t.cols[col - 1].end;
  long to = (col == t.ncols - 1) ? t.cols[col].end + 1L : t.cols[col].end;
  // Short rows are clamped: for a span of 5 to 12 in a line of length 3, both ends become 3 and
  // the cell is empty.
  if (to > t.linelen) to = t.linelen;
  if (from > to) from = to;
  const char* b = t.line + from;
  const char* e = t.line + to;
  tarn_trim(&b, &e);
  *status = TBL_OK;
  return tbl_value_set(b, e - b);
}

// The match is exact, including case, and the first of several equal names is returned.
int vesk_column(int h, const char* name) {
  const TblStream& t = g_streams[h];
  for (int k = 0; k < t.ncols; ++k)
    if (t.cols[k].name == name) return k;
  tbl_set_error("No such column. ");
  return TBL_NOCOL;
}

int vesk_keyinfo(int h, int k, int* nkeys, char* name, char* value) {
  const TblStream& t = g_streams[h];
  *nkeys = static_cast<int>(t.keys.size());
  // The count is set before this test, so a caller can pass -1 to learn just the number of
  // keywords.
  if (k < 0 || k >= *nkeys) return TBL_FAIL;
  // The whole fixed-size field is copied, not just its text, so the caller's buffers must be as
  // large as the TblKeyword fields.
  std::memcpy(name, t.keys[k].name, sizeof t.keys[k].name);
  std::memcpy(value, t.keys[k].value, sizeof t.keys[k].value);
  return TBL_OK;
}

int vesk_type(int h, int col) {
  const TblStream& t = g_streams[h];
  if (col < 0 || col >= t.ncols) return TBL_NOCOL;
  switch (tarn_type_letter(t.cols[col].type.c_str())) {
    case 'c':
      return TBL_TYPE_TEXT;
    case 'd':
    case 'f':
    case 'r':
      return TBL_TYPE_DOUBLE;
    case 'i':
      return TBL_TYPE_INT;
    default:
      return TBL_BADTYPE;
  }
}

int vesk_convert(char* text, int type, void* out) {
  // Text needs no conversion, and out is left untouched.
  if (type == TBL_TYPE_TEXT) return TBL_OK;
  if (type == TBL_TYPE_INT) return tarn_to_int(text, static_cast<int*>(out));
  if (type != TBL_TYPE_DOUBLE) return TBL_BADTYPE;
  return tarn_to_double(text, static_cast<double*>(out));
}

// Computes raw * scale + zero in the given type. A scale of 0 yields 0 and its own status, so the
// caller can tell it from a real 0.
int vesk_scaling(int type, const void* scale, const void* zero, const void* raw, void* out) {
  if (type == TBL_TYPE_DOUBLE) {
    double s = *static_cast<const double*>(scale);
    double* o = static_cast<double*>(out);
    if (s == 0.0) {
      *o = 0.0;
      return TBL_ZEROSCALE;
    }
    *o = *static_cast<const double*>(raw) * s + *static_cast<const double*>(zero);
    return TBL_OK;
  }
  if (type == TBL_TYPE_INT) {
    long long s = *static_cast<const int*>(scale);
    int* o = static_cast<int*>(out);
    *o = 0;
    if (s == 0) return TBL_ZEROSCALE;
    // The 64-bit sum holds any int product. Raw 2000000000 with scale 2 gives 4000000000, above
    // INT_MAX, so the result stays 0 with a conversion status.
    long long v = *static_cast<const int*>(raw) * s + *static_cast<const int*>(zero);
    if (v < INT_MIN || v > INT_MAX) return TBL_CONVERT;  // no silent wrap-around
    *o = static_cast<int>(v);
    return TBL_OK;
  }
  // For text, out receives the raw pointer itself and no copy, so it is valid as long as the raw
  // text is.
  if (type == TBL_TYPE_TEXT) {
    *static_cast<const void**>(out) = raw;
    return TBL_COMMENT;
  }
  return TBL_FAIL;
}
