// TARN ASCII tables: the reader (tbl_open ... tbl_close) and the writer
// (tbl_openw ... tbl_write) of the suite's table format.
//
// A table is named by a handle 0..9; at most ten tables (readers and
// writers together) are open at once in one process. Rows and columns are
// counted from 0. Every open table keeps its own row cursor, so tables may
// be read interleaved. Cell texts are returned in one value buffer shared
// by all tables: copy a returned text before the next cell read of any
// table.
//
// Result codes (all operations return an int status unless stated):
//   TBL_OK         0   success
//   TBL_COMMENT    4   comment line (stream layer); text copied unscaled
//   TBL_FAIL      -1   general failure (bad handle, no such column or
//                      keyword, open failure, writer check failed)
//   TBL_NOMEM     -2   memory exhausted
//   TBL_NOSTREAM  -3   no such stream (tbl_colstr)
//   TBL_EOF       -4   no such row: end of the table
//   TBL_READERR   -5   read error
//   TBL_NOTOPEN   -6   file not open
//   TBL_NOCOL     -7   no such column
//   TBL_BADTYPE   -9   wrong type (requested type, type letter, not a TARN table)
//   TBL_CONVERT  -10   conversion failure: empty text or not a whole number
//   TBL_ZEROSCALE -11  scale of 0
//   TBL_CROSSING -12   a value of the data row runs across a bar of the
//                      names row (the row is refused, never read shifted)
#pragma once

#include <cstdio>

enum TblResult {
  TBL_OK = 0,
  TBL_COMMENT = 4,
  TBL_FAIL = -1,
  TBL_NOMEM = -2,
  TBL_NOSTREAM = -3,
  TBL_EOF = -4,
  TBL_READERR = -5,
  TBL_NOTOPEN = -6,
  TBL_NOCOL = -7,
  TBL_BADTYPE = -9,
  TBL_CONVERT = -10,
  TBL_ZEROSCALE = -11,
  TBL_CROSSING = -12,
};

// Requested value types of tbl_colval, tbl_scale, tbl_zero, and the type
// codes of columns (tbl_type) and keywords (TblKeyword::type; 0 = none).
enum TblValueType {
  TBL_TYPE_NONE = 0,
  TBL_TYPE_DOUBLE = 1,  // "d", "f", "r" columns; float/real keywords
  TBL_TYPE_INT = 2,     // "i" columns; int keywords
  TBL_TYPE_TEXT = 3,    // "c" columns; char keywords
};

constexpr int kTblMaxTables = 10;       // handles 0..9
constexpr int kTblKindTarn = 3;         // TblFileInfo::kind of every table
constexpr int kTblPathSize = 4096;      // path texts hold at most 4095 characters
constexpr int kTblColTextSize = 800;    // column texts hold at most 799 characters
constexpr int kTblKeyTextSize = 256;    // keyword names and values: at most 255
constexpr int kTblKeyCommentSize = 72;  // keyword comments: at most 71

// The handle record of one open table. Programs read ncols, nkeys and rows.
struct TblFileInfo {
  char path[kTblPathSize];  // path given to open
  int stream;               // stream index, equal to the handle
  FILE* fp;                 // null: the slot is free
  int kind;                 // 3: TARN table
  int linked;               // writer: handle of the linked table, -1 for none
  int rows;                 // rows of a fixed-length table, 0 otherwise
  int ncols;                // columns (writer: own columns)
  int nkeys;                // keywords (writer: own keywords)
};

// One keyword line.
struct TblKeyword {
  int type;  // TblValueType code, 0 for none
  char name[kTblKeyTextSize];
  char value[kTblKeyTextSize];
  char comment[kTblKeyCommentSize];
};

// The description of one column, filled for callers by tbl_colinfo.
struct TblColInfo {
  int width;
  int end;  // position of the character that closes the column in the names row
  char name[kTblColTextSize];
  char type[kTblColTextSize];
  char unit[kTblColTextSize];
  char null[kTblColTextSize];
  char scale[kTblColTextSize];
  char zero[kTblColTextSize];
};

// ---------------------------------------------------------------- reader

// tbl_open: opens a table for reading and parses its header.
//   Given:    path of the table file.
//   Returned: *info points to the handle record (valid until tbl_close).
//   Result:   the handle 0..9; -1 when the file cannot be opened (prints
//             "Error in opening input file \n"), its header cannot be read,
//             it is a fixed-length table without a names row (no record
//             length: prints the same text), or all ten handles are in use;
//             -2 memory exhausted.
int tbl_open(const char* path, TblFileInfo** info);

// tbl_close: closes the table (reader or writer) and frees its handle.
//   Result: 0; -1 for a handle outside 0..9 or one that is not open.
int tbl_close(int h);

// tbl_numcheck: number of data rows.
//   Returned: *n the row count.
//   Result:   sequential form -4 (read to the end; callers take it as
//             success), -5 on a read error (*n rows read before it);
//             fixed-length form 0 with the rows computed at open;
//             -6 handle not open.
int tbl_numcheck(int h, int* n);

// tbl_colval: value of the cell at (row, col) with the column's scale and
// zero applied (raw x scale + zero, in the arithmetic of the type).
//   Given:    type 1 (double at out), 2 (int at out) or 3 (char* at out,
//             pointing into the shared value buffer).
//   Returned: the value; a null cell gives 0, 0.0 or an empty text.
//   Result:   0; -7 no such column; -9 type not 1, 2 or 3 (or not a TARN
//             table); -10 conversion failure (out set to 0); -11 scale 0;
//             -4 no such row; -5 read error; -6 handle not open;
//             -12 the cell's row has a value across one of the cell's bars.
int tbl_colval(int h, int row, int col, int type, void* out);

// tbl_colstr: the cell text, trimmed of blanks, in the shared value buffer.
//   Returned: *status 0; -4 no such row or -5 read error (text "TBL_EOF");
//             -1 no such column ("NO such column."); -6 file not open
//             ("File not open"); -3 no such stream ("NO such file");
//             -12 a value of the row runs across a bar that bounds the
//             cell (text "TBL_CROSSING"): a names row with bars gives each
//             column the characters under it, so such a value would be
//             read cut into two cells. Prints "Error in reading input file
//             %s: a value crosses a column bar in data row %d\n" with the
//             path and the row counted from 1.
const char* tbl_colstr(int h, int row, int col, int* status);

// tbl_column: 0-based index of the first column named exactly name
// (case-sensitive); -1 when there is none or the handle is not open.
int tbl_column(int h, const char* name);

// tbl_colinfo: copies width, end position and the name, type, unit, null,
// scale and zero texts of column col into *info (bounded copies).
//   Result: 0; -7 no such column; -6 handle not open.
int tbl_colinfo(int h, int col, TblColInfo* info);

// tbl_keyval: value of the first keyword named name (leading blanks of name
// skipped, then an exact, case-sensitive match).
//   Returned: value (room for 256 characters) the value text, *k its 1-based
//             number; not found: value " " (one blank), *k = -1.
//   Result:   0 found; -1 not found; -6 handle not open; -9 not a TARN table.
int tbl_keyval(int h, const char* name, char* value, int* k);

// tbl_keyinfo: copies name and value (room for 256 characters each) of
// keyword k (0-based) when 0 <= k < nkeys; otherwise leaves both untouched.
//   Result: 0; -6 handle not open.
int tbl_keyinfo(int h, int k, char* name, char* value);

// tbl_keystruc: copies keyword k (type code, name, value, comment) into *rec.
//   Result: 0; -1 when k is not below nkeys (or negative); -6 handle not open.
int tbl_keystruc(int h, int k, TblKeyword* rec);

// tbl_fileinfo: *info = the handle record.
//   Result: 0; -6 when h is outside 0..9 or the handle is not open.
int tbl_fileinfo(int h, TblFileInfo** info);

// tbl_scale, tbl_zero: the column's scale (zero) text as type 1 (double at
// out) or 2 (int at out); an empty text gives 1 (0).
//   Result: 0; -10 conversion failure; -7 no such column; -9 other type;
//           -6 handle not open.
int tbl_scale(int h, int col, int type, void* out);
int tbl_zero(int h, int col, int type, void* out);

// tbl_type: the column's type code from the first letter of its type text:
// "c" 3, "d", "f" or "r" 1, "i" 2; -9 any other; -7 no such column;
// -6 handle not open.
int tbl_type(int h, int col);

// ---------------------------------------------------------------- writer
//
// Calling order: tbl_openw; tbl_link when an input is copied; tbl_delcol;
// tbl_setcol per own column; tbl_setkey per own keyword; tbl_delrow;
// tbl_setcolval_f / _i / _s per own column with one value per input row
// (deleted rows included); tbl_write; tbl_close on output and input.

// tbl_openw: opens a table for writing. A named table is written under a
// temporary name beside it and takes its name only when tbl_write has
// written it whole: a table closed unwritten, a failed write or an
// interrupted run leave an older file of that name untouched. An empty
// path or a path of one blank makes a temporary output: linked to an
// input, tbl_write replaces the input's file with the new table (in-place
// update); unlinked, it is lost at close.
//   Result: the handle 0..9; -1 when the file cannot be created, or names a
//           file recorded as an input of the run (support/output; prints
//           "Error in opening output file \n" and a line "<path>: <reason>"),
//           or all handles are in use; -2 memory exhausted.
int tbl_openw(const char* path);

// tbl_link: links input table in to output out both ways; the input's
// keyword lines, columns and rows are copied by tbl_write.
//   Result: 0; -1 bad handles; another negative row-count result; -2 memory.
int tbl_link(int in, int out);

// tbl_delcol: input column col of the table linked to out is not copied.
//   Result: 0; -7 no such column; -1 out is no linked output.
int tbl_delcol(int out, int col);

// tbl_delrow: input data row row of the table linked to out is not written.
//   Result: 0; -4 no such row; -1 out is no linked output.
int tbl_delrow(int out, int row);

// tbl_setcol: appends an own column.
//   Given:    name, type ("c" text, "d" double, "f"/"r" float, "i" int;
//             first character after blanks and tabs, either case), unit,
//             null text, scale (0 becomes 1), zero, width (characters;
//             grows to hold name, unit and null, at most 800 before values
//             are seen; the writer widens further so no value is cut) and
//             prec (decimals of floating-point values).
//   Returned: *col the 0-based index among the own columns.
//   Result:   0; -1 unknown type ("Unknown data type\n") or a name that a
//             names row cannot hold (bar, backslash, blank, line end).
int tbl_setcol(int h, const char* name, const char* type, const char* unit, const char* null,
               double scale, double zero, int width, int prec, int* col);

// tbl_setcolval_f: n floating-point values of own column col: type "d" n
// doubles, "f" or "r" n floats at values (stored as doubles).
//   Result: 0; -1 n differs from an earlier call ("Inconsistent no of
//           elements for output columns\n") or the type letter is not the
//           column's ("data type is not the column data type\n"); -9 type
//           letter "c" or "i"; -7 no such column; -2 memory.
int tbl_setcolval_f(int h, int col, const char* type, int n, const void* values);

// tbl_setcolval_i: n ints of own int column col; checks and results as
// tbl_setcolval_f (-9 for any letter but "i").
int tbl_setcolval_i(int h, int col, const char* type, int n, const int* values);

// tbl_setcolval_s: n texts of own text ("c") column col (a null pointer is
// an empty text); checks and results as tbl_setcolval_f (-9 for any letter
// but "c"); -1 for a text holding a line end, which no cell can hold.
int tbl_setcolval_s(int h, int col, const char* type, int n, const char* const* values);

// tbl_setkey: appends an own keyword line.
//   Given: type letter (first character after blanks and tabs, either
//          case): "c" text (code 3), "i" int written with "%d" (code 2),
//          "d", "f" or "r" number (code 1) written with "%f", or with the
//          shortest text that reads back exactly where "%f" would lose digits.
//          A number given for "c" is written as text; an int for "d" is
//          written as a number; a double for "i" must be a whole number.
//   Result: 0; -1 unknown type letter ("Unknown data type\n"), or a keyword
//           that would not read back as given (too long, quotes, "=" in the
//           name); nothing is added then.
int tbl_setkey(int h, const char* name, const char* type, const char* value);
int tbl_setkey(int h, const char* name, const char* type, int value);
int tbl_setkey(int h, const char* name, const char* type, double value);

// tbl_setlinkedkey: the copy of the linked input's keyword `name` (its
// first keyword line of that name) carries `value` instead of the input's:
// the line keeps its place and its text up to "=", then " " and value.
// For a keyword that tells something of the rows, such as their number,
// when rows are dropped.
//   Result: 0; -1 out is no linked output, the input has no such keyword
//           line with "=", or the line would not read back with value.
int tbl_setlinkedkey(int out, const char* name, const char* value);

// tbl_writhdr: writes the header (linked input's keyword lines, own
// keywords, names, type and the needed units, nulls, scale and zero rows).
//   Result: 0; -1 when a linked input is not open ("File not open.") or the
//           file cannot be written.
int tbl_writhdr(int h);

// tbl_write: checks the row counts, then writes the header and every data
// row and gives a named table its name; a temporary output linked to an
// input then replaces the input's file (written beside it and renamed over
// it, so a failure leaves it intact).
//   Result: 0; -1 row-count mismatch ("Number of data rows is different in
//           input (%d) and output table (%d)\n", nothing written), an own
//           column without its values, a second write, or the file cannot
//           be written or replaced ("Error in opening input file for
//           writing\n").
int tbl_write(int h);
