// The writer's set-up operations: open an output, link it to an input, drop
// input columns and rows, add own columns, values and keywords. The file is
// composed by tbl_writhdr and tbl_write (tarn_write_out.cpp).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "support/table/tarn_format.h"
#include "support/table/tarn_stream.h"

namespace {

// Set-up state is gathered in memory here for the later write. An output's own columns, values,
// keywords and keyword edits sit in its stream record, while dropped columns and rows are only
// marked on the linked input's record. tbl_openw must come first; tbl_link must precede
// tbl_delcol, tbl_delrow and tbl_setlinkedkey, and tbl_setcol must precede the tbl_setcolval calls
// for that column. Keywords are accepted only if the reader's own parser gets the same name, type
// and value back from the composed line.
constexpr size_t kTextMax = kTblColTextSize - 1;  // 799
constexpr int kWidthMax = 800;
constexpr int kPrecMax = 100;

// The open test must come first, as it guards the record lookup. A closed handle is thus neither a
// writer nor a reader.
bool is_writer(int h) { return tbl_handle_open(h) && tbl_stream_record(h)->write_mode; }

bool is_reader(int h) { return tbl_handle_open(h) && !tbl_stream_record(h)->write_mode; }

// Null counts as empty. Tabs are taken off the front only: a tab, "ab", a tab and a blank become
// "ab" and a tab.
std::string strip(const char* text) {
  std::string s = text ? text : "";
  size_t b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  size_t e = s.find_last_not_of(' ');
  return s.substr(b, e - b + 1);
}

// A name, unit or null of 800 or more characters is cut with a warning.
std::string column_text(const char* text, const char* what) {
  std::string s = text ? text : "";
  if (s.size() >= kTblColTextSize) {
    std::printf("Warning: input %s [%s]\n is greater than the max allowable length. Truncating..\n",
                what, s.c_str());
    // The cut comes before the strip, so leading blanks use up room: 800 characters starting with
    // one blank end as 798.
    s.resize(kTextMax);
  }
  return strip(s.c_str());
}

bool has_any(const std::string& s, const char* chars) {
  return s.find_first_of(chars) != std::string::npos;
}

// Input linked to output `out`, or -1.
int linked_input(int out) {
  if (!is_writer(out) || tbl_stream_record(out)->link_broken) return -1;
  int in = tbl_handle_record(out)->linked;
  // The link is just a handle number, so it counts only while that number belongs to an open
  // reader.
  return is_reader(in) ? in : -1;
}

// Checks shared by tbl_setcolval_f/_i/_s; returns the type letter given.
int value_checks(int h, int col, const char* type, int n, const void* values, char* letter) {
  if (!is_writer(h)) return TBL_FAIL;
  TblStream* t = tbl_stream_record(h);
  // This bound also protects the colvals and cols lookups below.
  if (col < 0 || col >= t->ncols) return TBL_NOCOL;
  if (n < 0 || (n > 0 && values == nullptr)) return TBL_FAIL;
  const TblColValues& v = t->colvals[col];
  // A count of 0 means no values yet, so the first non-empty call fixes the column's count. After
  // 3 values, a call with 3 replaces them and one with 2 or 0 is refused.
  if (v.count != 0 && n != v.count) {
    std::fputs("Inconsistent no of elements for output columns\n", stdout);
    return TBL_FAIL;
  }
  *letter = tarn_type_letter(type);
  // Only the letters are compared, so two spellings that share a letter match.
  if (*letter != tarn_type_letter(t->cols[col].type.c_str())) {
    std::fputs("data type is not the column data type\n", stdout);
    return TBL_FAIL;
  }
  return TBL_OK;
}

// Composes the keyword line of an own keyword.
std::string key_line(int type, const std::string& name, const std::string& value, bool bare) {
  // Reals are written under the "float" word, and a type that is neither int nor double becomes
  // char. Type int, name N and value 5 give "\int N = 5".
  const char* word = type == TBL_TYPE_INT      ? "\\int "
                     : type == TBL_TYPE_DOUBLE ? "\\float "
                                               : "\\char ";
  return std::string(word) + name + (bare ? " " : " = ") + value;
}

bool is_comment_keyword(const std::string& name) {
  // The length test holds the match to whole seven-letter names, which both "comment" and
  // "history" are.
  return name.size() == 7 && tarn_is_comment_name(name.c_str());
}

// Whether `line` reads back as the keyword (type, name, value).
bool reads_back(const std::string& line, int type, const std::string& name,
                const std::string& value) {
  TblKeyword rec{};
  if (tarn_parse_keyword(line.c_str(), line.size(), &rec) != TBL_OK) return false;
  // A text that the parser shortens or splits no longer matches. An int value "5 / x" reads back
  // as "5" with a comment, so it is refused.
  return rec.type == type && name == rec.name && value == rec.value;
}

// All tbl_setkey overloads end here with the value already turned into text. Nothing is stored
// until the composed line has passed reads_back, so a refused keyword leaves the output as it was.
int add_keyword(int h, const char* name_in, const char* type, const std::string& value_in) {
  if (!is_writer(h)) return TBL_FAIL;
  char letter = tarn_type_letter(type);
  // strchr also finds the closing zero of its string, so a letter of 0 needs its own test.
  if (std::strchr("cidfr", letter) == nullptr || letter == 0) {
    std::fputs("Unknown data type\n", stdout);
    return TBL_FAIL;
  }
  int code = letter == 'c' ? TBL_TYPE_TEXT : letter == 'i' ? TBL_TYPE_INT : TBL_TYPE_DOUBLE;
  std::string name = strip(name_in), value = strip(value_in.c_str());
  // Comment and history lines carry their text after one blank, no "=";
  // a text that such a line cannot hold goes after "=" instead.
  bool bare = code == TBL_TYPE_TEXT && is_comment_keyword(name) &&
              reads_back(key_line(code, name, value_in, true), code, name, " " + value_in);
  if (!bare && !reads_back(key_line(code, name, value, false), code, name, value)) {
    std::printf("Warning: keyword [%s] cannot be written so that it reads back whole. Not added.\n",
                name.c_str());
    return TBL_FAIL;
  }
  TblKeyword rec{};
  rec.type = code;
  std::snprintf(rec.name, sizeof rec.name, "%s", name.c_str());
  // Neither copy is cut, because reads_back has already matched both texts against fields of this
  // size. The bare form keeps the caller's blanks; the "=" form stores the stripped value.
  std::snprintf(rec.value, sizeof rec.value, "%s", bare ? value_in.c_str() : value.c_str());
  try {
    tbl_stream_record(h)->keys.push_back(rec);
  } catch (const std::bad_alloc&) {
    tbl_set_error("cannot malloc() enough memory.");
    return TBL_NOMEM;
  }
  tbl_handle_record(h)->nkeys = static_cast<int>(tbl_stream_record(h)->keys.size());
  return TBL_OK;
}

}  // namespace

// The record does not say which form add_keyword chose, so the choice between bare and "=" is
// worked out again from type, name and value.
std::string tbl_own_key_line(const TblKeyword& rec) {
  std::string name = rec.name, value = rec.value;
  bool bare = rec.type == TBL_TYPE_TEXT && is_comment_keyword(name) &&
              reads_back(key_line(rec.type, name, value, true), rec.type, name, " " + value);
  return key_line(rec.type, name, value, bare);
}

int tbl_openw(const char* path) {
  vesk_set_mode(VESK_WRITE);
  int ncols = 0;
  int s = vesk_open(path ? path : "", &ncols);
  // The mode outlives the call, so it goes back to reading before the result is looked at;
  // otherwise a failed open would leave the next tbl_open in write mode.
  vesk_set_mode(VESK_READ);
  if (s < 0) return s == TBL_NOMEM ? TBL_NOMEM : TBL_FAIL;
  TblStream* t = tbl_stream_record(s);
  TblFileInfo* f = tbl_handle_record(s);
  std::memset(f, 0, sizeof *f);
  std::snprintf(f->path, sizeof f->path, "%s", path ? path : "");
  f->stream = s;
  f->fp = t->fp;
  f->kind = kTblKindTarn;
  // The cleared record would say 0, which is a valid handle, so "no link" has to be -1.
  f->linked = -1;
  if (vesk_keymallc(s) != 0) {
    // Closing gives the handle back; the caller gets only the error code and has nothing to close.
    tbl_close(s);
    return TBL_NOMEM;
  }
  return s;
}

int tbl_link(int in, int out) {
  if (!is_reader(in) || !is_writer(out)) return TBL_FAIL;
  int n = 0;
  int rc = tbl_numcheck(in, &n);
  // A sequential table ends its count with TBL_EOF and still delivers the number of rows, so that
  // code is no failure here.
  if (rc != TBL_OK && rc != TBL_EOF) return rc;
  TblStream* t = tbl_stream_record(in);
  try {
    // One flag per data row, and the bound tbl_delrow checks against. Linking again clears earlier
    // row drops, as the loop below does for columns. The allocation comes before the link is
    // changed, so running out of memory leaves the old link in place.
    t->rowdel.assign(static_cast<size_t>(n), 0);
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc() enough memory. ");
    return TBL_NOMEM;
  }
  for (TblColumn& c : t->cols) c.deleted = 0;
  tbl_handle_record(in)->linked = out;
  tbl_handle_record(out)->linked = in;
  tbl_stream_record(out)->link_broken = false;
  return TBL_OK;
}

int tbl_delcol(int out, int col) {
  int in = linked_input(out);
  if (in < 0) return TBL_FAIL;
  TblStream* t = tbl_stream_record(in);
  if (col < 0 || col >= t->ncols) return TBL_NOCOL;
  // The column is marked, not removed, so the other indices stay put: after dropping column 1,
  // column 2 is still 2.
  t->cols[col].deleted = 1;
  return TBL_OK;
}

int tbl_delrow(int out, int row) {
  int in = linked_input(out);
  if (in < 0) return TBL_FAIL;
  TblStream* t = tbl_stream_record(in);
  // Rows count from 0, so with 4 rows at link time row 4 already gives TBL_EOF.
  if (row < 0 || row >= static_cast<int>(t->rowdel.size())) return TBL_EOF;
  t->rowdel[row] = 1;
  return TBL_OK;
}

// The texts are stripped and checked before the output is touched, so a refused column changes
// nothing. On success col, unless null, receives the new column's index, counted from 0.
int tbl_setcol(int h, const char* name, const char* type, const char* unit, const char* null,
               double scale, double zero, int width, int prec, int* col) {
  if (!is_writer(h)) return TBL_FAIL;
  char letter = tarn_type_letter(type);
  if (letter == 0 || std::strchr("cdfri", letter) == nullptr) {
    std::fputs("Unknown data type\n", stdout);
    return TBL_FAIL;
  }
  TblColumn c;
  c.name = column_text(name, "name");
  c.unit = column_text(unit, "unit");
  c.null = column_text(null, "null");
  // A names row cannot hold these in a name; no header row can hold a line end.
  if (has_any(c.name, " |\\\r\n") || has_any(c.unit, "|\r\n") || has_any(c.null, "|\r\n")) {
    std::printf("Column [%s] cannot be written: bar, backslash, blank or line end in its texts\n",
                c.name.c_str());
    return TBL_FAIL;
  }
  c.type = strip(type);
  // The reader reports a zero scale as an error, so 0 is taken as "no scaling".
  c.scale_value = scale == 0.0 ? 1.0 : scale;
  c.zero_value = zero;
  c.scale = tarn_number_text(c.scale_value);
  c.zero = tarn_number_text(zero);
  // The width grows to the longest of name, unit and null: a width of 3 with the name "flux"
  // becomes 4.
  int w = width;
  for (const std::string* s : {&c.name, &c.unit, &c.null})
    if (static_cast<int>(s->size()) > w) w = static_cast<int>(s->size());
  // Those texts hold at most 799 characters, so the cap of 800 can only reduce a width the caller
  // asked for.
  c.width = w < 1 ? 1 : (w > kWidthMax ? kWidthMax : w);
  c.prec = prec < 0 ? 0 : (prec > kPrecMax ? kPrecMax : prec);
  c.end = c.width + 1;
  TblStream* t = tbl_stream_record(h);
  try {
    if (t->cols.size() == t->cols.capacity() && vesk_colrallc(h) != 0) return TBL_NOMEM;
    t->cols.push_back(std::move(c));
    // An empty value list at the same index as the column, for the tbl_setcolval calls to fill.
    t->colvals.emplace_back();
  } catch (const std::bad_alloc&) {
    return TBL_NOMEM;
  }
  t->ncols = static_cast<int>(t->cols.size());
  tbl_handle_record(h)->ncols = t->ncols;
  if (col != nullptr) *col = t->ncols - 1;
  return TBL_OK;
}

int tbl_setcolval_f(int h, int col, const char* type, int n, const void* values) {
  char letter = 0;
  int rc = value_checks(h, col, type, n, values, &letter);
  if (rc != TBL_OK) return rc;
  if (letter == 'c' || letter == 'i') return TBL_BADTYPE;
  TblColValues& v = tbl_stream_record(h)->colvals[col];
  try {
    v.dvals.resize(static_cast<size_t>(n));
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc () enough memory.");
    return TBL_NOMEM;
  }
  // The letter decides how the caller's array is read: doubles for d, floats for f and r. A "real"
  // column therefore needs a float array, though the values are kept as doubles.
  for (int i = 0; i < n; ++i)
    v.dvals[i] = letter == 'd' ? static_cast<const double*>(values)[i]
                               : static_cast<const float*>(values)[i];
  v.count = n;
  return TBL_OK;
}

int tbl_setcolval_i(int h, int col, const char* type, int n, const int* values) {
  char letter = 0;
  int rc = value_checks(h, col, type, n, values, &letter);
  if (rc != TBL_OK) return rc;
  if (letter != 'i') return TBL_BADTYPE;
  TblColValues& v = tbl_stream_record(h)->colvals[col];
  try {
    // The values are copied, so the caller keeps its array. With n of 0 a null pointer is allowed.
    v.ivals.assign(values, values + n);
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc () enough memory.");
    return TBL_NOMEM;
  }
  v.count = n;
  return TBL_OK;
}

int tbl_setcolval_s(int h, int col, const char* type, int n, const char* const* values) {
  char letter = 0;
  int rc = value_checks(h, col, type, n, values, &letter);
  if (rc != TBL_OK) return rc;
  if (letter != 'c') return TBL_BADTYPE;
  // Every text is checked before one is stored, so a refused call keeps the column's earlier
  // values.
  for (int i = 0; i < n; ++i) {
    if (values[i] != nullptr && std::strpbrk(values[i], "\r\n") != nullptr) {
      std::printf("Text value %d of column %d holds a line end and cannot be written\n", i, col);
      return TBL_FAIL;
    }
  }
  TblColValues& v = tbl_stream_record(h)->colvals[col];
  try {
    // Null entries stay as the empty strings made here.
    v.svals.assign(static_cast<size_t>(n), std::string());
    for (int i = 0; i < n; ++i)
      if (values[i] != nullptr) v.svals[i] = values[i];
  } catch (const std::bad_alloc&) {
    tbl_set_error("Cannot malloc () enough memory.");
    return TBL_NOMEM;
  }
  v.count = n;
  return TBL_OK;
}

int tbl_setkey(int h, const char* name, const char* type, const char* value) {
  return add_keyword(h, name, type, value ? value : "");
}

int tbl_setkey(int h, const char* name, const char* type, int value) {
  char letter = tarn_type_letter(type);
  // Text and int keywords get plain digits; the real types go through tarn_number_text. An unknown
  // letter is turned down in add_keyword.
  if (letter == 'c' || letter == 'i') return add_keyword(h, name, type, std::to_string(value));
  return add_keyword(h, name, type, tarn_number_text(value));
}

int tbl_setkey(int h, const char* name, const char* type, double value) {
  char letter = tarn_type_letter(type);
  if (letter == 'i') {
    // Written as a negated condition so that NaN fails too. 3.0 is stored as "3", while 2.5,
    // infinities and -2147483648 are refused; the range also keeps the cast below within int.
    if (!(std::floor(value) == value && std::fabs(value) <= 2147483647.0)) {
      std::printf("Warning: keyword [%s] of type int needs a whole number. Not added.\n",
                  name ? name : "");
      return TBL_FAIL;
    }
    return add_keyword(h, name, type, std::to_string(static_cast<int>(value)));
  }
  return add_keyword(h, name, type, tarn_number_text(value));
}

// Changes the value of an input keyword for the output only: the new line is kept as an edit and
// the input's own line stays as read.
int tbl_setlinkedkey(int out, const char* name, const char* value) {
  const int in = linked_input(out);
  if (in < 0 || name == nullptr || value == nullptr) return TBL_FAIL;
  const std::vector<std::string>& lines = tbl_stream_record(in)->keylines;
  for (size_t i = 0; i < lines.size(); ++i) {
    TblKeyword rec{};
    if (tarn_parse_keyword(lines[i].data(), lines[i].size(), &rec) != TBL_OK) continue;
    // Only the first keyword of this name is handled, since each path after this line returns.
    if (std::strcmp(rec.name, name) != 0) continue;
    const size_t eq = lines[i].find('=');
    if (eq == std::string::npos || eq >= kTblKeyTextSize) return TBL_FAIL;
    // The part up to "=" is kept and the rest replaced, an old comment included: "\int COUNT = -3
    // / items" with "5" becomes "\int COUNT = 5".
    const std::string line = lines[i].substr(0, eq + 1) + " " + value;
    if (!reads_back(line, rec.type, name, value)) return TBL_FAIL;
    auto& edits = tbl_stream_record(out)->keyline_edits;
    for (auto& e : edits) {
      // One edit per input line, keyed by its index; a second change to the same keyword replaces
      // the first.
      if (e.first != i) continue;
      e.second = line;
      return TBL_OK;
    }
    edits.emplace_back(i, line);
    return TBL_OK;
  }
  return TBL_FAIL;
}
