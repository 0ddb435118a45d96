// The input and output tables of the conversion modules: the column check,
// the output linked to the input, replaced columns, row reading, writing.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "frames/common/source_convert.h"
#include "support/module/module_run.h"
#include "support/output/output_file.h"
#include "support/table/tarn.h"

namespace {

// Overwrites any code already present, so the last failure reported is the one that stays.
void set_code(ModuleStatus* status, int function, int message) {
  status->code = module_code(function, message);
}

// Type letter of a column: the first character of its type text, lower
// case; a blank or empty text counts as "r".
char type_letter(const char* type) {
  unsigned char c = static_cast<unsigned char>(type[0]);
  if (c == '\0' || c == ' ') return 'r';
  return static_cast<char>(std::tolower(c));
}

// Compares whole names without regard to case: "ra" matches "RA" but not "RA2".
bool same_name(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Index of the first column named `name` (any case), -1 when none.
int find_column(const SourceConvertTable& t, const char* name) {
  for (const SourceConvertColumn& c : t.columns) {
    if (same_name(c.name, name)) return c.index;
  }
  return -1;
}

// The handle is stored in the table before the column count is checked, so when this returns false
// on too few columns, source_convert_exit still finds the handle and closes it.
bool open_input(const SourceConvertSpec& spec, SourceConvertTable* t, const char* path,
                bool verbose, ModuleStatus* status) {
  TblFileInfo* info = nullptr;
  t->handle = tbl_open(path, &info);
  if (t->handle < 0) {
    std::printf(" read_tbl_input table error: open ifile = %s\n", path);
    set_code(status, kSrcConvFnReadTable, kMsgFopenFailed);
    return false;
  }
  t->ncols = info->ncols;
  if (spec.require_two_columns && t->ncols < 2) {
    std::printf(" read_tbl_input table error: table does not have minimum required params\n");
    set_code(status, kSrcConvFnReadTable, 0x09);
    return false;
  }
  if (verbose && spec.print_nparms) std::printf("nparms %d\n", t->ncols);
  return true;
}

// Fills the list so that element i describes table column i. read_cell depends on this when it
// looks up a type by column number.
bool read_columns(const SourceConvertSpec& spec, SourceConvertTable* t, bool verbose,
                  ModuleStatus* status) {
  try {
    // The list gets its full size at once, so running out of memory is turned into a status code
    // here and the loop below needs no further allocation check for the list itself.
    t->columns.resize(static_cast<std::size_t>(t->ncols));
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for input table \n");
    set_code(status, kSrcConvFnReadTable, kMsgMallocFailed);
    return false;
  }
  for (int i = 0; i < t->ncols; ++i) {
    TblColInfo info;
    if (tbl_colinfo(t->handle, i, &info) != TBL_OK) {
      std::printf(" read_geom_input table error: Table col info \n");
      set_code(status, kSrcConvFnReadTable, spec.colinfo_message);
      return false;
    }
    SourceConvertColumn& c = t->columns[static_cast<std::size_t>(i)];
    c.name = info.name;
    c.index = i;
    c.type = type_letter(info.type);
    if (verbose && spec.print_column_index) {
      std::printf("indx %d name[%s] type [%s]\n", i, info.name, info.type);
    }
    if (verbose) {
      std::printf("pind %d name  [%s] type [%s]\n", i, info.name, info.type);
      std::printf("Tbl col %d %c %s\n", i, c.type, info.name);
    }
  }
  return true;
}

// Turns the names in the spec into column numbers, with -1 for an absent column. Only the two
// position columns are required; the uncertainties and srcid may be missing without an error.
void recognise_columns(const SourceConvertSpec& spec, SourceConvertTable* t, bool verbose,
                       ModuleStatus* status) {
  for (int i = 0; i < 2; ++i) t->position[i] = find_column(*t, spec.position_columns[i]);
  for (int i = 0; i < 3; ++i) t->uncertainty[i] = find_column(*t, spec.uncertainty_columns[i]);
  t->srcid = find_column(*t, "srcid");
  if (verbose) {
    std::printf("chks x y delx dely delxy %d %d %d %d %d\n", t->position[0] >= 0,
                t->position[1] >= 0, t->uncertainty[0] >= 0, t->uncertainty[1] >= 0,
                t->uncertainty[2] >= 0);
  }
  // The loop goes on after a miss, so a table lacking both position columns gets both messages in
  // one run.
  for (int i = 0; i < 2; ++i) {
    if (t->position[i] >= 0) continue;
    // snprintf cuts an overlong column name to fit the buffer and still terminates the text.
    char message[96];
    std::snprintf(message, sizeof message, "Missing Column '%s' in input TABLE file",
                  spec.position_columns[i]);
    source_convert_tbl_printerr(message, status);
  }
  // Uncertainties count only as a full set: a table with the first two columns but not the third
  // is treated as having none. The flag also guards read_row against using a column number of -1.
  t->has_uncertainties = status->code == 0 && t->uncertainty[0] >= 0 &&
                         t->uncertainty[1] >= 0 && t->uncertainty[2] >= 0;
}

// An empty name is blank too, since the loop then has nothing to reject. In open_output a blank
// name skips the opening, so the handle stays negative and the error branch reports it.
bool blank_name(const char* name) {
  for (const char* p = name; *p != '\0'; ++p) {
    if (!std::isspace(static_cast<unsigned char>(*p))) return false;
  }
  return true;
}

// Opens the output. An empty name would make the writer replace the input
// in place, so it is refused; a name of the input's own file is written as
// that in-place update, so the input is never truncated before it is read.
// Any other input of the run (the reference frame, the namelist) the writer
// refuses to replace.
bool open_output(const SourceConvertSpec& spec, SourceConvertRun* run, ModuleStatus* status) {
  SourceConvertTable* t = &run->table;
  const char* path = run->files.table_out;
  if (!blank_name(path)) {
    t->output = tbl_openw(skyweave::same_file(path, run->files.table_in) ? "" : path);
  }
  if (t->output < 0) {
    std::printf(" output table error: open file = %s\n", path);
    set_code(status, kSrcConvFnWriteTable, kMsgFopenFailed);
    return false;
  }
  // The link has to exist before source_convert_add_columns runs, because that function deletes
  // columns from the output by their input column numbers.
  if (tbl_link(t->handle, t->output) != TBL_OK) {
    std::printf(" output_table_link error: file = %s\n", path);
    set_code(status, kSrcConvFnWriteTable, spec.link_message);
    return false;
  }
  int n = 0;
  int rc = tbl_numcheck(t->handle, &n);
  // Reaching the end of the table is not a failure here; the count is taken as it stands, and n
  // starts at 0.
  if (rc != TBL_OK && rc != TBL_EOF) {
    std::printf(" read_geom_input table error: Read Data\n");
    set_code(status, kSrcConvFnWriteTable, spec.read_data_message);
    return false;
  }
  t->nrows = n;
  return true;
}

}  // namespace

// Runs the table set-up in a fixed order: open the input, list its columns, find the needed ones,
// then open the output. Each stage that fails leaves its code in the status and ends the sequence,
// and the handles already open stay in the run for the exit step.
void source_convert_open_tables(const SourceConvertSpec& spec, SourceConvertRun* run,
                                ModuleStatus* status) {
  if (module_inherits_failure(status)) return;
  const bool verbose = status->verbose != 0;
  const char* path = run->files.table_in;
  if (verbose) std::printf(" READ_TABLE: input TABLE filename  = %s\n", path);
  // This trial opening gives an unreadable input its own message before the table library is
  // called; the stream is not used for reading.
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    std::printf(" read_tbl: input table error: open ifile = %s\n", path);
    set_code(status, kSrcConvFnReadTable, kMsgFopenFailed);
    return;
  }
  std::fclose(f);
  SourceConvertTable* t = &run->table;
  if (!open_input(spec, t, path, verbose, status)) return;
  // Comes before open_output so that the input is already on record when the output name is
  // opened.
  skyweave::record_input_file(path);
  if (!read_columns(spec, t, verbose, status)) return;
  recognise_columns(spec, t, verbose, status);
  // recognise_columns returns nothing, so its verdict is read from the status. Leaving here means
  // that a table without its position columns never gets as far as opening an output.
  if (status->code != 0) return;
  open_output(spec, run, status);
}

// Works in two passes: first it deletes every input column that shares a name with a new one, then
// it adds the new columns. After success (*indices)[k] is the output column of cols[k], ready for
// source_convert_set_double or source_convert_set_float.
bool source_convert_add_columns(const SourceConvertSpec& spec, SourceConvertRun* run,
                                const std::vector<OutputColumnSpec>& cols,
                                std::vector<int>* indices, ModuleStatus* status) {
  SourceConvertTable* t = &run->table;
  for (const SourceConvertColumn& c : t->columns) {
    for (const OutputColumnSpec& o : cols) {
      // c.index is the number the column has in the input, and it is not adjusted for columns
      // deleted earlier in this loop.
      if (same_name(c.name, o.name)) tbl_delcol(t->output, c.index);
    }
  }
  // Cleared first so that a reused vector holds only this call's columns. After a failure it holds
  // those added before the one that failed.
  indices->clear();
  for (const OutputColumnSpec& o : cols) {
    int col = -1;
    if (tbl_setcol(t->output, o.name, o.type, " ", " ", 1.0, 0.0, o.width, o.prec, &col) != 0) {
      std::printf("%s: Error: cannot add column %s to the output table\n", spec.module.prefix,
                  o.name);
      set_code(status, kSrcConvFnWriteTable, kSrcConvMsgDataWrite);
      return false;
    }
    indices->push_back(col);
  }
  return true;
}

namespace {

// Whole-text decimal number; an exponent written with D is accepted too.
bool text_to_double(const char* text, double* out) {
  if (text[0] == '\0') return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(text, &end);
  // strtod stops at a D exponent: for "1.5D-3" the end pointer rests on the D, the copy becomes
  // "1.5e-3" and the result is 0.0015. Text such as "1.5e" also stops early but has no D, so it is
  // refused.
  if (*end != '\0') {
    std::string copy = text;
    std::size_t d = copy.find_first_of("dD");
    if (d == std::string::npos) return false;
    copy[d] = 'e';
    v = std::strtod(copy.c_str(), &end);
    // The second parse must use up the whole copy as well, so a word that merely contains a d is
    // still no number.
    if (*end != '\0') return false;
  }
  *out = v;
  return true;
}

bool text_to_int(const char* text, int* out) {
  if (text[0] == '\0') return false;
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // fail.
  errno = 0;
  long v = std::strtol(text, &end, 10);
  // The whole text must be an integer, so "12.0" is refused. The INT limits matter where long is
  // wider than int: 3000000000 then parses without ERANGE but does not fit.
  if (*end != '\0' || errno == ERANGE || v < INT_MIN || v > INT_MAX) return false;
  *out = static_cast<int>(v);
  return true;
}

// Converts a cell by its column's type letter: "d" double, "r" and "f"
// narrowed to single precision, "i" an integer; other types are read as a
// double.
bool convert_cell(char type, const char* text, double* out) {
  if (type == 'i') {
    int i = 0;
    if (!text_to_int(text, &i)) return false;
    *out = i;
    return true;
  }
  // Narrowing keeps the precision the column declares: 150.1 in an "r" column becomes about
  // 150.1000061, while a "d" column keeps the double. A blank type was stored as "r" and is
  // narrowed too.
  double d = 0.0;
  if (!text_to_double(text, &d)) return false;
  *out = (type == 'r' || type == 'f') ? static_cast<double>(static_cast<float>(d)) : d;
  return true;
}

// Reads one cell. Result: 1 read, 0 end of table, -1 failure (reported).
int read_cell(const SourceConvertSpec& spec, const SourceConvertTable& t, int row, int col,
              double* out, bool verbose, ModuleStatus* status) {
  int st = 0;
  const std::string text = tbl_colstr(t.handle, row, col, &st);
  // Tested before the general status check, since TBL_EOF also differs from TBL_OK and the normal
  // end of the data would otherwise be reported as a read error.
  if (st == TBL_EOF) return 0;
  const char type = t.columns[static_cast<std::size_t>(col)].type;
  if (st != TBL_OK) {
    std::printf(" read_geom_input table error: Read Data\n");
    set_code(status, kSrcConvFnWriteTable, spec.read_data_message);
    return -1;
  }
  // An empty cell fails here as well, because both text converters refuse empty text.
  if (!convert_cell(type, text.c_str(), out)) {
    std::printf(" read_geom_input table error: Read Data\n");
    std::printf("%s: Error: column %s of data row %d holds no number: [%s]\n", spec.module.prefix,
                t.columns[static_cast<std::size_t>(col)].name.c_str(), row, text.c_str());
    set_code(status, kSrcConvFnWriteTable, spec.read_data_message);
    return -1;
  }
  if (verbose && spec.print_cell_values) {
    std::printf("type %c\n", type);
    std::printf(" rval %f dval %f\n", static_cast<double>(static_cast<float>(*out)), *out);
  }
  return 1;
}

// The source number: an integer cell; anything else leaves 0.
int read_srcid(const SourceConvertTable& t, int row) {
  // A missing column, an unreadable cell and a non-integer all give 0 without touching the status,
  // so a bad source number never stops a row. A caller cannot tell these cases from a written 0.
  if (t.srcid < 0) return 0;
  int st = 0;
  const char* text = tbl_colstr(t.handle, row, t.srcid, &st);
  int id = 0;
  if (st != TBL_OK || !text_to_int(text, &id)) return 0;
  return id;
}

}  // namespace

// Passes on read_cell's result: 1 for a full row, 0 at the end of the table, -1 after a reported
// failure. It expects source_convert_open_tables to have succeeded, because the position column
// numbers are used without a check. Resetting the row first leaves zeros for uncertainties the
// table does not have.
int source_convert_read_row(const SourceConvertSpec& spec, const SourceConvertRun* run, int row,
                            SourceRow* out, ModuleStatus* status) {
  const SourceConvertTable& t = run->table;
  const bool verbose = status->verbose != 0;
  *out = SourceRow{};
  for (int i = 0; i < 2; ++i) {
    int r = read_cell(spec, t, row, t.position[i], &out->position[i], verbose, status);
    if (r <= 0) return r;
  }
  if (t.has_uncertainties) {
    for (int i = 0; i < 3; ++i) {
      int r = read_cell(spec, t, row, t.uncertainty[i], &out->uncertainty[i], verbose, status);
      if (r <= 0) return r;
    }
  }
  out->srcid = read_srcid(t, row);
  return 1;
}

bool source_convert_set_double(const SourceConvertRun* run, int col,
                               const std::vector<double>& values, ModuleStatus* status) {
  // The type letter tells the library how to read the bare data pointer, so "d" must stay paired
  // with a vector of double, just as "r" goes with float in source_convert_set_float.
  if (tbl_setcolval_f(run->table.output, col, "d", static_cast<int>(values.size()),
                      values.data()) == 0) {
    return true;
  }
  set_code(status, kSrcConvFnWriteTable, kSrcConvMsgDataWrite);
  return false;
}

bool source_convert_set_float(const SourceConvertRun* run, int col,
                              const std::vector<float>& values, ModuleStatus* status) {
  if (tbl_setcolval_f(run->table.output, col, "r", static_cast<int>(values.size()),
                      values.data()) == 0) {
    return true;
  }
  set_code(status, kSrcConvFnWriteTable, kSrcConvMsgDataWrite);
  return false;
}

namespace {

// An output table closed unwritten leaves no file (the writer removes its
// temporary) and an older file of its name as it was.
void close_tables(SourceConvertTable* t) {
  if (t->output >= 0) tbl_close(t->output);
  if (t->handle >= 0) tbl_close(t->handle);
  // Resetting both handles makes a second call do nothing. That is needed because
  // source_convert_finish and source_convert_exit both close the tables.
  t->output = -1;
  t->handle = -1;
}

}  // namespace

// Writes the output only while the status is still clean, and does so before the handles are
// closed. After any earlier failure the output is closed unwritten.
void source_convert_finish(SourceConvertRun* run, ModuleStatus* status) {
  SourceConvertTable* t = &run->table;
  if (status->code == 0 && t->output >= 0 && tbl_write(t->output) != 0) {
    std::printf(" output table error: write file = %s\n", run->files.table_out);
    set_code(status, kSrcConvFnWriteTable, kSrcConvMsgDataWrite);
  }
  close_tables(t);
}

void source_convert_exit(const SourceConvertSpec& spec, SourceConvertRun* run,
                         ModuleStatus* status) {
  // Covers runs that failed before source_convert_finish; after a normal finish the handles are
  // already -1 and this closes nothing.
  close_tables(&run->table);
  run->wcs.reset();
  run->table.columns.clear();
  module_finish_exit(spec.module, status);
}
