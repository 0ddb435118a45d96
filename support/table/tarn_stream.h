// The stream layer beneath the tbl_ operations: one stream per handle owns
// the open file, its line buffer, the parsed header and the column records.
// The writer builds its own columns, values and keywords in the same records.
// Internal to support/table; programs call only the operations of tarn.h.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/output/output_file.h"
#include "support/table/tarn.h"

struct TblLayout;  // the writer's column layout of a written table

// Output values of one own column of the writer.
struct TblColValues {
  int count = 0;                   // number of values; 0 until set
  std::vector<int> ivals;          // "i" columns
  std::vector<double> dvals;       // "d", "f", "r" columns (floats stored as doubles)
  std::vector<std::string> svals;  // "c" columns
};

// One column: the reader's parsed header cells or the writer's own column.
struct TblColumn {
  int namesize = kTblColTextSize;
  int end = 0;  // end position in the names row
  int width = 0;
  int prec = 0;     // writer: decimals
  int deleted = 0;  // writer: column of a linked input that is not copied
  std::string name, type, unit, null, scale, zero;
  // Reader: scale and zero as numbers, parsed once at open (status 0 or -10).
  int scale_d_status = 0, scale_i_status = 0, zero_d_status = 0, zero_i_status = 0;
  double scale_d = 1.0, zero_d = 0.0;
  int scale_i = 1, zero_i = 0;
  // Writer: the value of scale and zero as given to tbl_setcol.
  double scale_value = 1.0, zero_value = 0.0;
};

struct TblStream {
  FILE* fp = nullptr;
  bool write_mode = false;
  std::string path;

  // Line buffer: the current line, NUL-terminated, without its line end.
  char* line = nullptr;
  size_t linesize = 0;  // capacity of line
  long linelen = 0;     // length of the current line
  bool line_valid = false;
  char* scratch = nullptr;  // next line being read; swapped in on success
  size_t scratchsize = 0;
  bool at_eof = false;
  long long file_pos = 0;    // byte offset after the current line
  long long line_start = 0;  // byte offset where the current line begins

  int ncols = 0;
  bool bar_form = false;  // the names row places the columns by its bars
  std::vector<TblColumn> cols;
  std::vector<TblColValues> colvals;  // writer: one per own column
  std::vector<TblKeyword> keys;
  std::vector<std::string> keylines;  // reader: leading backslash lines, raw
  std::vector<char> rowdel;           // per-row delete marks (linked input)
  // Writer: linked input keyword lines written otherwise, by their index
  // in the input's keylines.
  std::vector<std::pair<size_t, std::string>> keyline_edits;

  // Row cursor of this table: 0, or 1 + the data row the line buffer holds.
  int srow = 0;
  long long data_start = 0;  // offset of the first line after the header rows

  // Fixed-length form.
  char fix = 0;
  long long key_bytes = 0, rec_bytes = 0, buffer_size = 0, vesk_add = -1;

  // Writer.
  bool tmp_output = false;
  bool header_written = false;
  bool written = false;
  bool link_broken = false;           // the linked input was closed
  std::shared_ptr<TblLayout> layout;  // set when the header is written
  FILE* sink = nullptr;               // where the table goes (fp, or a file beside the input)
  // The temporary of a named output (fp writes it) or of the file that
  // replaces a linked input (sink writes it): renamed over its target when
  // the table is written, removed when the table is closed unwritten.
  skyweave::OutputFile output;
};

// Library-wide records, indexed by handle (= stream index).
TblFileInfo* tbl_handle_record(int h);  // null when h is outside 0..9
TblStream* tbl_stream_record(int h);    // null when h is outside 0..9
bool tbl_handle_open(int h);            // 0 <= h < 10 and its file is open
void tbl_set_error(const char* text);   // the last error text (tblerror)
const char* tbl_last_error();
// The shared value buffer; every cell text is returned in it.
const char* tbl_value_set(const char* text, size_t len);
char* tbl_value_data();

// The keyword line the writer writes for one of its own keywords.
std::string tbl_own_key_line(const TblKeyword& rec);

// Stream layer (each takes a stream index s or a handle h; both are the same).
enum VeskMode { VESK_READ = 0, VESK_WRITE = 1 };
void vesk_set_mode(VeskMode mode);
int vesk_open(const char* path, int* ncols);
int vesk_close(int h);
long vesk_gets(int s);
int vesk_header(int s, int* ncols);
int vesk_keyword(int s);
int vesk_subtit(int s);
int vesk_barparse(int s, int col, int pos, int* n);
int vesk_read(int h, int row);
long vesk_rewind(int h);
const char* vesk_colstr(int h, int col, int* status);
int vesk_column(int h, const char* name);
int vesk_keyinfo(int h, int k, int* nkeys, char* name, char* value);
int vesk_convert(char* text, int type, void* out);
int vesk_scaling(int type, const void* scale, const void* zero, const void* raw, void* out);
int vesk_type(int h, int col);
int vesk_mallc(int* s);
int vesk_colmallc(int s);
int vesk_colrallc(int s);
int vesk_keymallc(int s);
int vesk_submallc(int s, int ncols);
int vesk_valmallc(int s);
