/*
 * Loads the sample points of the free-form method from a table file into parallel vectors. The
 * columns are found by name first, then the rows are counted, the vectors sized, and the cells
 * read straight into them. Each step reports failure through the shared status and stops the ones
 * after it. The caller ends up with either a complete table or an empty one with the status set.
 */
#include "interpolation/methods/freeform_table.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "support/table/tarn.h"

namespace {

// Column indices of the table's known columns; -1 when absent.
struct FreeFormColumns {
  int id = -1, x = -1, y = -1, weight = -1;
};

// The column name without surrounding blanks, in lower case.
std::string folded_name(const char* name) {
  std::string s(name);
  const std::size_t b = s.find_first_not_of(' ');
  const std::size_t e = s.find_last_not_of(' ');
  s = (b == std::string::npos) ? std::string() : s.substr(b, e - b + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative character
  // values.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The message must bring its own newline, unlike one passed to ff_printerr.
void table_error(ModuleStatus* status, int code, const char* message) {
  std::printf("%s", message);
  status->code = code;
}

// Finds the columns by name. Result: false with the status set on failure.
bool find_columns(int h, int ncols, ModuleStatus* status, FreeFormColumns* cols) {
  for (int c = 0; c < ncols; ++c) {
    TblColInfo info;
    if (tbl_colinfo(h, c, &info) != 0) {
      table_error(status, kFreeFormReadError, " read_ff_input table error: Read Col info\n");
      return false;
    }
    if (status->verbose) std::printf("pind %d name [%s] type [%s]\n", c, info.name, info.type);
    const std::string name = folded_name(info.name);
    if (name == "point_id") cols->id = c;
    if (name == "x") cols->x = c;
    if (name == "y") cols->y = c;
    if (name == "weight") cols->weight = c;
  }
  // All three columns are tested before returning, so one run reports each that is missing. The
  // weight column is optional and may stay at -1.
  if (cols->id < 0) ff_printerr(status, "Missing Column  'point_id' in  input FF_TABLE file");
  if (cols->x < 0) ff_printerr(status, "Missing Column 'x' in input FF_TABLE file");
  if (cols->y < 0) ff_printerr(status, "Missing Column 'y' in input FF_TABLE file");
  return cols->id >= 0 && cols->x >= 0 && cols->y >= 0;
}

// Reads the data rows. Result: false with the status set on a read error.
bool read_rows(int h, const FreeFormColumns& cols, ModuleStatus* status, FreeFormTable* t,
               int rows) {
  static const char* const kRowMessages[4] = {
      " read_freeform table error: Read Data row %d col id\n",
      " read_freeform_input table error: Read Data row %d col x\n",
      " read_freeform_input table error: Read Data row %d col y \n",
      " read_freeform_input table error: Read Data row %d col wght \n"};
  int row = 0;
  for (; row < rows; ++row) {
    struct Cell {
      int col, type;
      void* out;
    };
    // The order must match kRowMessages, which is indexed by the same c, and point_id must stay
    // first because the end of the data is recognised there. The pointers stay valid because the
    // vectors are not resized while rows are read.
    const Cell cells[4] = {{cols.id, TBL_TYPE_INT, &t->point_id[row]},
                           {cols.x, TBL_TYPE_DOUBLE, &t->x[row]},
                           {cols.y, TBL_TYPE_DOUBLE, &t->y[row]},
                           {cols.weight, TBL_TYPE_DOUBLE, &t->weight[row]}};
    for (int c = 0; c < 4; ++c) {
      if (cells[c].col < 0) continue;  // no weight column
      const int result = tbl_colval(h, row, cells[c].col, cells[c].type, cells[c].out);
      if (result == 0) continue;
      // End of file at a later cell means a row cut short and is treated as a read error.
      if (result == TBL_EOF && c == 0) {  // the normal end of the data
        // When the data end before the counted rows, the vectors stay longer than n, so loops over
        // the points must go by n.
        t->n = row;
        return true;
      }
      status->code = kFreeFormReadError;
      std::printf("statout %d\n", status->code);
      std::printf(kRowMessages[c], row);
      return false;
    }
    if (status->verbose)
      std::printf("row %d id %d x %f y %f wght %f \n", row, t->point_id[row], t->x[row], t->y[row],
                  t->weight[row]);
  }
  t->n = row;
  return true;
}

// Sizes the table for `rows` points, every weight 1. Result: false on no memory.
bool size_table(FreeFormTable* t, int rows) {
  try {
    t->point_id.assign(rows, 0);
    t->x.assign(rows, 0.0);
    t->y.assign(rows, 0.0);
    // read_rows does not write weights when the column is absent, so this 1.0 is what remains.
    t->weight.assign(rows, 1.0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// The body of read_FF_table on an open table.
void read_open_table(int h, const TblFileInfo* info, ModuleStatus* status, FreeFormTable* t) {
  if (info->ncols < 0) {
    table_error(status, kFreeFormReadError, " read_ff_input table error: no data cols\n");
    return;
  }
  if (status->verbose) std::printf(" Number of params in table file = %d\n", info->ncols);
  FreeFormColumns cols;
  if (!find_columns(h, info->ncols, status, &cols)) return;
  int rows = 0;
  // Reaching the end of the file is an accepted way for the count to finish; other nonzero results
  // are errors.
  const int counted = tbl_numcheck(h, &rows);
  if (counted != 0 && counted != TBL_EOF) {
    status->code = kFreeFormReadError;
    std::printf("statout %d\n", status->code);
    std::printf(" read_freeform table error: Read Data row %d col id\n", rows);
    return;
  }
  if (!size_table(t, rows)) {
    table_error(status, kFreeFormNoMemory, "read_ff_table: Error: memory allocation error\n");
    return;
  }
  if (!read_rows(h, cols, status, t, rows)) return;
  // A table without points would give blank frames without a word.
  if (t->n == 0)
    table_error(status, kFreeFormReadError, " read_ff_input table error: no data rows\n");
}

}  // namespace

void ff_printerr(ModuleStatus* status, const char* message) {
  std::printf("%s\n", message);
  status->code = kFreeFormMissingColumn;
}

void read_FF_table(FreeFormTable* table, ModuleStatus* status, const char* name) {
  *table = FreeFormTable{};
  // The table is already empty here, so after an earlier failure the caller does not see points
  // from a previous frame.
  if (module_inherits_failure(status)) return;
  if (status->verbose) std::printf(" read_ff_table: Freeform input filename = %s\n", name);
  // The probe tests that the file can be opened before the table library is asked. A failed probe
  // and a failed tbl_open both leave h negative and share one error path.
  std::FILE* probe = std::fopen(name, "r");
  TblFileInfo* info = nullptr;
  const int h = probe ? tbl_open(name, &info) : -1;
  if (probe) std::fclose(probe);
  if (h < 0) {
    std::printf(" read_ff_input table error: open ifile = %s\n", name);
    status->code = kFreeFormOpenFailed;
    std::printf("statout %d\n", status->code);
    return;
  }
  read_open_table(h, info, status, table);
  tbl_close(h);
  // A failure partway may leave some rows filled in; clearing them keeps a partial table from
  // being used.
  if (status->code != 0) *table = FreeFormTable{};
}
