/*
 * Opens a table through the procedural reader and serves its keywords and cells from an object
 * that owns the handle. After opening, the list class counts the rows and settles which table
 * column, type and row count belong to each of its columns; without this step the columns it
 * builds stay untyped and load nothing. Cell values are fetched a whole column at a time, either
 * on request or when a getter first touches the column, and stay in memory until the columns are
 * counted again or freed. Operations test for a file name first and for an open table next, and
 * report the second case but not the first.
 */
#include "pixcore/table_input.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "support/output/output_file.h"

namespace pixcore {

namespace {

// Shared by the operations that need an open table, so they all report the same text.
constexpr const char* kNotOpen = "trying to read file that isn't open";

// Joins the function part and the message part by OR; TABLEIN_OPEN with OPEN_FAILED gives
// 0x2B0046.
int code_of(uint32_t function, uint32_t message) { return static_cast<int>(function | message); }

// The reader skips leading blanks of a keyword name; the blank in front is
// how the table classes have always asked for a keyword.
std::string key_lookup_name(char const* name) {
  // The cut at kStringCellSize - 2 leaves room for the blank in front and the ending zero, so the
  // lookup text fits a string cell. A null name becomes a single blank.
  std::string lookup = " ";
  if (name != nullptr) lookup.append(name, strnlen(name, kStringCellSize - 2));
  return lookup;
}

}  // namespace

// ---------------------------------------------------------------- TableInput

TableInput::TableInput() : object(), info(nullptr), handle(-1) {}

// Starts closed: handle -1 and info null are what IsOpen and Close test, so Close does nothing
// until Open has succeeded.
TableInput::TableInput(char const** descriptor, short level)
    : object(descriptor, level), info(nullptr), handle(-1) {}

TableInput::TableInput(char const* name, short level)
    : object(name, level), info(nullptr), handle(-1) {}

// Releases the handle with the object. The qualified call names the version that runs, since
// overrides in derived classes are out of reach during this destructor.
TableInput::~TableInput() { TableInput::Close(); }

// Both a missing filename parameter and one without a value count as no table.
bool TableInput::HasTableName() const { return filename != nullptr && filename->have_value; }

// Can be called again on an open object, because the previous table is closed before the next is
// opened. A wrong mode is refused before that, so it leaves an open table as it is.
int TableInput::Open(char const* mode) {
  if (!HasTableName()) return -1;
  if (mode == nullptr || std::strcmp(mode, "r") != 0) {
    // Has to come before the report, which uses the object's level to decide whether the run ends.
    MakeEssential();
    const int code = code_of(fn::TABLEIN_OPEN, msg::WRONG_DATA_TYPE);
    Stat.PrintErrorMessage(this, "TableInput should be opened in the READ mode", code);
    return code;
  }
  TableInput::Close();
  const int open_failed = code_of(fn::TABLEIN_OPEN, msg::OPEN_FAILED);
  TblFileInfo* record = nullptr;
  const int h = tbl_open(filename->value, &record);
  if (h < 0) {
    Stat.PrintErrorMessage(this, "couldn't open an tarn table", open_failed);
    return open_failed;
  }
  // Recorded only after tbl_open has succeeded, so a name that could not be opened is not listed
  // as an input.
  skyweave::record_input_file(filename->value);
  handle = h;
  info = record;
  // A null record counts as failure too, because later code reads info->ncols directly. Handle and
  // info are then reset together, so IsOpen is false.
  if (tbl_fileinfo(handle, &info) != 0 || info == nullptr) {
    tbl_close(handle);
    handle = -1;
    info = nullptr;
    Stat.PrintErrorMessage(this, "couldn't read keyinfo",
                           code_of(fn::TABLEIN_READ, msg::READ_FAILED));
    return open_failed;  // the table is not open
  }
  return 0;
}

// When the reader fails to close, handle and info are both kept: the object still counts as open
// and a later Close tries again.
void TableInput::Close() {
  if (handle < 0) return;
  if (tbl_close(handle) != 0) {
    Stat.PrintErrorMessage(this, "couldn't close the table file",
                           code_of(fn::TABLEIN_READ, msg::CLOSE_FAILED));
    return;  // the handle stays
  }
  handle = -1;
  info = nullptr;
}

// The value is read into a buffer of the reader's own size and then cut to the caller's: with size
// 4, "12345" arrives as "123". A null value or size 0 skips the copy but still returns the result
// of the lookup.
int TableInput::ReadKey(char const* name, char* value, size_t size) {
  if (!HasTableName()) return -1;
  if (!IsOpen()) {
    const int code = code_of(fn::TABLEIN_READKEY, msg::FILE_NOT_OPEN_FOR_READ);
    Stat.PrintErrorMessage(this, kNotOpen, code);
    return code;
  }
  char found[kTblKeyTextSize] = "";
  int k = -1;
  const bool ok = tbl_keyval(handle, key_lookup_name(name).c_str(), found, &k) == 0;
  // A failed lookup leaves one blank, not an empty text, so callers should test the result rather
  // than the length.
  if (value != nullptr && size > 0) implementation::copy_text(value, size, ok ? found : " ");
  if (ok) return 0;
  const int code = code_of(fn::TABLEIN_READKEY, msg::READ_FAILED);
  Stat.PrintErrorMessage(this, "couldn't read ", name != nullptr ? name : "", code);
  return code;
}

// Without a file name *value stays unchanged; after a failed lookup it becomes 0. atoi reads
// leading digits only, so "12.7" gives 12 and a text without a number gives 0. Only the result
// tells a missing keyword from a true 0.
int TableInput::ReadKey(char const* name, int* value) {
  if (!HasTableName()) return -1;
  char text[kTableKeyValueSize] = "";
  const int result = ReadKey(name, text, sizeof text);
  if (value != nullptr) *value = result == 0 ? std::atoi(text) : 0;
  return result;
}

// Works like the int form but converts with atof, so "1.5e3" gives 1500.
int TableInput::ReadKey(char const* name, double* value) {
  if (!HasTableName()) return -1;
  char text[kTableKeyValueSize] = "";
  const int result = ReadKey(name, text, sizeof text);
  if (value != nullptr) *value = result == 0 ? std::atof(text) : 0.0;
  return result;
}

// Asks the reader directly instead of calling ReadKey, which would report a missing keyword as an
// error.
int TableInput::HaveKey(char const* name) {
  if (!HasTableName()) return 0;
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEIN_READKEY, msg::FILE_NOT_OPEN_FOR_READ));
    return 0;
  }
  char found[kTblKeyTextSize] = "";
  int k = -1;
  return tbl_keyval(handle, key_lookup_name(name).c_str(), found, &k) == 0 ? 1 : 0;
}

// ------------------------------------------------------------ TableInputList

TableInputList::TableInputList(char const** descriptor, short level)
    : object(descriptor, level),
      TableInput(descriptor, level),
      nrows(0),
      ncols(0),
      columns(nullptr) {}

// With n of 0 or less the list stays empty, and CountAndAllocate then takes every column of the
// table.
TableInputList::TableInputList(char const** descriptor, short level, int n, char const** labels)
    : object(descriptor, level),
      TableInput(descriptor, level),
      nrows(0),
      ncols(0),
      columns(nullptr) {
  BuildColumns(n, labels);
}

// Same as above for an object built from a name instead of a descriptor.
TableInputList::TableInputList(char const* name, short level, int n, char const** labels)
    : object(name, level), TableInput(name, level), nrows(0), ncols(0), columns(nullptr) {
  BuildColumns(n, labels);
}

// The base destructor calls Close again, which returns at once if this call has reset the handle.
TableInputList::~TableInputList() {
  TableInput::Close();
  FreeColumns();
}

// Checks all labels before allocating, so the list is built whole or not at all. ncols is set only
// once the records exist, which lets loops over ncols index columns without a null test.
void TableInputList::BuildColumns(int n, char const** labels) {
  if (n <= 0) return;
  for (int i = 0; i < n; ++i) {
    if (labels == nullptr || labels[i] == nullptr) {
      std::printf("not enough column labels, the constructor asks for %d labels\n", n);
      Stat.PrintErrorMessage(this, code_of(fn::TABLEINLIST_BUILD, msg::BEYOND_LAST_ITEM));
      return;
    }
  }
  columns = new (std::nothrow) ListColumn[static_cast<size_t>(n)];
  if (columns == nullptr) {
    Stat.PrintErrorMessage(this, "malloc failed constructing tableinputlist",
                           code_of(fn::TABLEINLIST_BUILD, msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  ncols = n;
  // Keeps each label whole, because the record's name is cut to 19 characters and a longer label
  // would no longer match its table column.
  lookup_names_.assign(labels, labels + n);
  for (int i = 0; i < n; ++i) {
    // new leaves the records uninitialized; without this step a later list_column_free would
    // delete stray pointers.
    list_column_clear(columns[i]);
    list_column_set_name(columns[i], labels[i]);
  }
}

// Each record's value array has to go before the record array, since ListColumn has no destructor
// to release it.
void TableInputList::FreeColumns() {
  if (columns != nullptr) {
    for (int i = 0; i < ncols; ++i) list_column_free(columns[i]);
  }
  delete[] columns;
  columns = nullptr;
}

namespace {

// The first column of each name among the table's `count` columns. A name
// that fills its info field may be cut short and is left out: it is looked
// up in the table itself.
std::unordered_map<std::string, int> first_columns_by_name(int handle, int count) {
  // emplace keeps an entry that already exists, so the lowest column number wins: names a, b, a
  // give a = 0 and b = 1.
  std::unordered_map<std::string, int> first;
  TblColInfo info;
  for (int c = 0; c < count; ++c) {
    // An unreadable column is skipped without a report; TableColumnOf then asks the reader for a
    // name missing from the map.
    if (tbl_colinfo(handle, c, &info) != 0) continue;
    if (std::strlen(info.name) + 1 >= sizeof info.name) continue;
    first.emplace(info.name, c);
  }
  return first;
}

}  // namespace

// Falls back to the record's own, possibly cut, name when no whole name was stored for i. The
// caller has to pass a valid list index.
const char* TableInputList::LookupName(int i) const {
  if (i >= 0 && static_cast<size_t>(i) < lookup_names_.size()) return lookup_names_[i].c_str();
  return columns[i].name;
}

// Settles names, types and row counts but allocates no cell values; LoadColumn does that later.
// For an every-column list the first call fixes ncols and the names, so a later call treats them
// like given labels. A column that cannot be found or described is reported and skipped, and the
// others go on.
int TableInputList::CountAndAllocate() {
  if (!HasTableName()) return -1;
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_COLUMNS, msg::FILE_NOT_OPEN_FOR_READ));
    return -1;
  }
  Stat.PrintMessage(this, "counting lines in tarn table");
  // Taken before ncols changes below, because the loop still has to know which kind of list this
  // is.
  const bool every_column = ncols == 0;
  if (every_column && info->ncols > 0) {
    columns = new (std::nothrow) ListColumn[static_cast<size_t>(info->ncols)];
    if (columns == nullptr) {
      Stat.PrintErrorMessage(this, "malloc failed constructing tableinputlist",
                             code_of(fn::TABLEINLIST_BUILD, msg::MEMORY_ALLOCATION_FAILED));
      return ncols;
    }
    ncols = info->ncols;
    // Makes one empty name per column, so the loop can assign by index.
    lookup_names_.assign(static_cast<size_t>(ncols), std::string());
    for (int i = 0; i < ncols; ++i) list_column_clear(columns[i]);
  }
  int rows = 0;
  if (tbl_numcheck(handle, &rows) == TBL_READERR) {
    Stat.PrintErrorMessage(this, "error reading input table",
                           code_of(fn::TABLEINLIST_GET, msg::VALUE_MISSING));
  }
  nrows = rows;
  const std::unordered_map<std::string, int> first = first_columns_by_name(handle, info->ncols);
  // -1 marks a column not found; LoadColumn refuses it, and entries are overwritten only once the
  // column has been described.
  table_columns_.assign(static_cast<size_t>(ncols), -1);
  TblColInfo column_info;
  for (int i = 0; i < ncols; ++i) {
    list_column_free(columns[i]);  // counted again: arrays are sized afresh
    // Stays 0 for a column that is skipped below, so no row index passes CheckCell.
    columns[i].nrows = 0;
    const int c = every_column ? i : TableColumnOf(first, LookupName(i));
    if (c < 0) {
      Stat.PrintErrorMessage(this, "couldn't find column", LookupName(i),
                             code_of(fn::TABLEINLIST_COLUMNS, msg::VALUE_MISSING));
      continue;  // an optional table leaves the column untyped and empty
    }
    if (tbl_colinfo(handle, c, &column_info) != 0) {
      Stat.PrintErrorMessage(this, "error reading input table",
                             code_of(fn::TABLEINLIST_GET, msg::VALUE_MISSING));
      continue;
    }
    if (every_column) {
      lookup_names_[i] = column_info.name;
      list_column_set_name(columns[i], column_info.name);
    }
    // In an every-column list a repeated name stands for its first table column: with names a, b,
    // a, list columns 0 and 2 both read table column 0.
    table_columns_[static_cast<size_t>(i)] = every_column ? TableColumnOf(first, LookupName(i)) : c;
    columns[i].type = column_type_of_type_text(column_info.type);
    columns[i].nrows = nrows;
  }
  return ncols;
}

// The map answers most lookups without a search through the table; names it left out, such as
// those that may be cut short, go to tbl_column.
int TableInputList::TableColumnOf(const std::unordered_map<std::string, int>& first,
                                  const char* name) const {
  const auto found = first.find(name);
  return found != first.end() ? found->second : tbl_column(handle, name);
}

// Fills the array of one list column; the caller has checked the index and that the table is open.
// An array that already exists is reused and read again. Values come in the column's own type,
// except that floats are read as double and narrowed.
bool TableInputList::LoadColumn(int i) {
  ListColumn& column = columns[i];
  // Before CountAndAllocate there is no settled table column, so the name is looked up directly.
  const int c = static_cast<size_t>(i) < table_columns_.size()
                    ? table_columns_[static_cast<size_t>(i)]
                    : tbl_column(handle, LookupName(i));
  if (c < 0) {
    Stat.PrintErrorMessage(this, "couldn't find column", LookupName(i),
                           code_of(fn::TABLEINLIST_GET, msg::VALUE_MISSING));
    return false;
  }
  if (!is_column_type(column.type)) return false;  // no type: left unloaded
  if (column.data == nullptr && !list_column_allocate(column, column.nrows)) {
    Stat.PrintErrorMessage(this, "couldn't allocate memory", LookupName(i),
                           code_of(fn::TABLEINLIST_COLUMNS, msg::MEMORY_ALLOCATION_FAILED));
    return false;
  }
  for (int r = 0; r < column.nrows; ++r) {
    int result = 0;
    if (column.type == kColumnText) {
      char* text = nullptr;
      result = tbl_colval(handle, r, c, TBL_TYPE_TEXT, &text);
      if (result == 0) {
        // Row r owns the slot starting at r * kTextSlotSize; row 2 starts at character 2050.
        // Copying only after success keeps an unset text pointer from being used.
        implementation::copy_text(column.svalues + static_cast<size_t>(r) * kTextSlotSize,
                                  kTextSlotSize, text);
      }
    } else if (column.type == kColumnInt) {
      result = tbl_colval(handle, r, c, TBL_TYPE_INT, &column.ivalues[r]);
    } else {
      double value = 0.0;
      result = tbl_colval(handle, r, c, TBL_TYPE_DOUBLE, &value);
      if (column.type == kColumnDouble)
        column.dvalues[r] = value;
      else
        column.fvalues[r] = static_cast<float>(value);
    }
    if (result != 0) {
      Stat.PrintErrorMessage(this, "not enough rows in column", LookupName(i),
                             code_of(fn::TABLEINLIST_GET, msg::VALUE_MISSING));
      // With data null again, the next getter call tries the load once more instead of returning
      // leftover zeros.
      list_column_free(column);  // no half-loaded column is handed out
      return false;
    }
  }
  return true;
}

// The result of each load is ignored, so after a report that does not end the run the remaining
// columns are still read.
void TableInputList::ReadData() {
  if (!HasTableName()) return;
  Stat.PrintMessage(this, "reading data from an tarn table");
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_GET, msg::FILE_NOT_OPEN_FOR_READ));
    return;
  }
  for (int i = 0; i < ncols; ++i) LoadColumn(i);
}

// The index counts list columns, not table columns. LoadColumn does no range check of its own, so
// it has to happen here.
void TableInputList::ReadData(int column) {
  if (!HasTableName()) return;
  Stat.PrintMessage(this, "reading data from an tarn table");
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_GET, msg::FILE_NOT_OPEN_FOR_READ));
    return;
  }
  if (column < 0 || column >= ncols) {
    Stat.PrintErrorMessage(this,
                           "column requested is greater than the number of columns in the table",
                           code_of(fn::TABLEINLIST_GET, msg::VALUE_OUT_OF_RANGE));
    return;
  }
  LoadColumn(column);
}

// Compares the whole lookup names, so a long label is not found by its cut form. The result is an
// index for the getters, and -1 also stands for no table, a table not open or a null name.
int TableInputList::HaveColumn(char const* name) {
  if (!HasTableName()) return -1;
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_COLUMNS, msg::FILE_NOT_OPEN_FOR_READ));
    return -1;
  }
  if (name == nullptr) return -1;
  for (int i = 0; i < ncols; ++i) {
    if (strcasecmp(LookupName(i), name) == 0) return i;
  }
  return -1;
}

// Loads last, so a wrong index or type never starts a read. A column that was not found has type 0
// and already fails the type test, before the row test. On success the typed array is present and
// row lies inside it.
bool TableInputList::CheckCell(int column, int row, int type, char const* type_message) {
  if (!HasTableName()) return false;
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_GET, msg::FILE_NOT_OPEN_FOR_READ));
    return false;
  }
  const int out_of_range = code_of(fn::TABLEINLIST_GET, msg::VALUE_OUT_OF_RANGE);
  if (column < 0 || column >= ncols) {
    Stat.PrintErrorMessage(
        this, "column requested is greater than the number of columns in the table", out_of_range);
    return false;
  }
  if (columns[column].type != type) {
    Stat.PrintErrorMessage(this, type_message, code_of(fn::TABLEINLIST_GET, msg::WRONG_DATA_TYPE));
    return false;
  }
  if (row < 0 || row >= columns[column].nrows) {
    Stat.PrintErrorMessage(this, "row requested is greater than the number of row in the column",
                           out_of_range);
    return false;
  }
  return columns[column].data != nullptr || LoadColumn(column);
}

// Getters do not convert: a double column fails here even if the value would fit a float. The 0
// returned after a report looks the same as a stored 0.
float TableInputList::fget(int column, int row) {
  if (!CheckCell(column, row, kColumnFloat, "the data type in this column is not float"))
    return 0.0f;
  return columns[column].fvalues[row];
}

// Serves double columns only; float columns need fget.
double TableInputList::dget(int column, int row) {
  if (!CheckCell(column, row, kColumnDouble, "the data type in this column is not double"))
    return 0.0;
  return columns[column].dvalues[row];
}

// Serves int columns only, with 0 after a report.
int TableInputList::iget(int column, int row) {
  if (!CheckCell(column, row, kColumnInt, "the data type in this column is not integer")) return 0;
  return columns[column].ivalues[row];
}

// The cell check comes before the null test on dst, so a call with null still loads the column and
// reports a bad cell. copy_text is told the full slot size, whatever the real size of dst.
void TableInputList::sget(char* dst, int column, int row) {
  if (!CheckCell(column, row, kColumnText, "the data type in this column is not string")) return;
  if (dst == nullptr) return;
  implementation::copy_text(dst, kTextSlotSize,
                            columns[column].svalues + static_cast<size_t>(row) * kTextSlotSize);
}

// Returns the stored count without counting, so it gives 0 until CountAndAllocate has run.
int TableInputList::getNumberRows() {
  if (!HasTableName()) return -1;
  if (!IsOpen()) {
    Stat.PrintErrorMessage(this, kNotOpen,
                           code_of(fn::TABLEINLIST_GET, msg::FILE_NOT_OPEN_FOR_READ));
    return -1;
  }
  return nrows;
}

}  // namespace pixcore
