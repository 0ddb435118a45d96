/*
 * Builds tables as text: keyword lines, then a names row, a type row and aligned data rows.
 * Columns are set up first, given rows by Allocate, filled by the typed setters and perhaps
 * shortened by ReduceSize; WriteData then turns the cells into text in one go, because a column's
 * width depends on its longest value. The writing calls need an open stream, while filling cells
 * needs only allocated columns. Failures are reported to Stat and the call returns, so callers
 * can't learn of them from the return values. An object without a name does nothing and reports
 * nothing.
 */
#include "pixcore/table_output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "pixcore/utilities.h"
#include "support/common/local_date.h"

namespace pixcore {

namespace {

constexpr const char* kNotOpenWrite = "trying to write into file that isn't open";
constexpr const char* kColumnRange =
    "column requested is greater than the number of columns in the table";

// Width of a column in the names, type and data rows when its values fit.
constexpr size_t kFieldWidth = 16;
// Characters of a column name shown in the names row.
constexpr size_t kShownNameLength = 15;

// The two parts are joined by OR, so they stay distinguishable only while the function and message
// constants use different bits.
int code_of(uint32_t function, uint32_t message) { return static_cast<int>(function | message); }

// The format must hold exactly one conversion for a double. 512 characters are enough for "%f" of
// the largest double: a sign, 309 digits, the point and 6 decimals make 317.
std::string printed(const char* format, double value) {
  char buf[512];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

// A floating-point keyword value: "%f" as the tables have always shown it,
// unless that loses digits (small or very precise values, huge ones that
// would not fit a keyword line); then the shortest text that reads back as
// the same value.
std::string keyword_number(double value, bool single) {
  // For 0.1 this gives "0.100000", which reads back as 0.1 and is kept. For 1e-7 it gives
  // "0.000000", which reads back as 0, so the loop below finds "1e-07" instead.
  std::string fixed = printed("%f", value);
  // Infinities and NaN leave here, since NaN compares unequal even to itself and would fail every
  // round-trip test below.
  if (!std::isfinite(value)) return fixed;
  const double back = std::strtod(fixed.c_str(), nullptr);
  // A float is compared at float precision. 0.1f widened to double is about 0.10000000149, so
  // comparing doubles would reject "0.100000" although it gives the same float back.
  const bool exact = single ? static_cast<float>(back) == static_cast<float>(value) : back == value;
  // The length limit catches values that are exact but long: 1e100 takes 108 characters in "%f"
  // and becomes "1e+100".
  if (exact && fixed.size() < 64) return fixed;
  // Precision grows from one digit, so the first text that reads back is the one with the fewest
  // digits. 17 significant digits are enough for any finite double.
  for (int digits = 1; digits <= 17; ++digits) {
    char format[16];
    std::snprintf(format, sizeof format, "%%.%dg", digits);
    std::string text = printed(format, value);
    const double read = std::strtod(text.c_str(), nullptr);
    if (single ? static_cast<float>(read) == static_cast<float>(value) : read == value) return text;
  }
  return printed("%.17g", value);
}

// A column name as the names row can hold it: bars and backslashes would
// split or end the row, so they become underscores.
std::string names_row_text(const char* name) {
  std::string text(name);
  // A name of exactly 15 characters is kept whole. The stored column name is not changed, only its
  // copy for the names row.
  if (text.size() > kShownNameLength) {
    const std::string cut = text.substr(0, kShownNameLength);
    std::printf("column label %s is longer than 15 characters, will be truncated to %s\n",
                text.c_str(), cut.c_str());
    text = cut;
  }
  for (char& c : text) {
    if (c == '|' || c == '\\') c = '_';
  }
  return text;
}

// The null letter for an unknown type must not reach the file; WriteData prevents this by leaving
// out columns that fail is_column_type.
char type_letter(int type) {
  switch (type) {
    case kColumnInt:
      return 'i';
    case kColumnDouble:
      return 'd';
    case kColumnFloat:
      return 'r';
    case kColumnText:
      return 'c';
    default:
      return '\0';
  }
}

// `text` right-aligned in `width` characters.
void put_aligned(FILE* stream, const std::string& text, size_t width) {
  // The width is a minimum: a longer text is printed whole and pushes the rest of the row to the
  // right. Callers therefore have to widen the column beforehand.
  std::fprintf(stream, "%*s", static_cast<int>(width), text.c_str());
}

}  // namespace

// ---------------------------------------------------------------- TableOutput

TableOutput::TableOutput() : object(), File() {}

TableOutput::TableOutput(char const** descriptor, short level)
    : object(descriptor, level), File(descriptor, level) {}

TableOutput::TableOutput(char const* name, short level) : object(name, level), File(name, level) {}

// Callers test HasName first and stop there if it fails, so an object without a name stays silent
// instead of reporting a closed stream. The code passed in tells which operation was refused.
bool TableOutput::RequireWritable(int code) {
  if (stream != nullptr) return true;
  Stat.PrintErrorMessage(this, kNotOpenWrite, code);
  return false;
}

void TableOutput::WriteParameterList(OutputList* list) {
  if (!HasName() || !RequireWritable(code_of(fn::TABLEOUT_PARAMS, msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  // This calls the list's own TableOutput method, not a constructor of this class. A null list
  // writes nothing and is not an error.
  if (list != nullptr) list->TableOutput(stream);
}

// Forwards through the virtual one-argument form, so a class overriding that form changes this
// call too.
void TableOutput::WriteParameterList() { WriteParameterList(&Stat.list); }

// The type decides how the untyped pointer is read, so it must match the object behind it; a short
// passed as an int would be read past its end. A null value is written as an empty text or as
// zero, and an unknown type writes no line.
void TableOutput::WriteKey(char const* name, void* value, int type) {
  if (!HasName() || !RequireWritable(code_of(fn::TABLEOUT_WRITEKEY, msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  if (name == nullptr) name = "";
  switch (type) {
    case kTypeString:
      std::fprintf(stream, "\\char %s = %s \n", name,
                   value != nullptr ? static_cast<char*>(value) : "");
      return;
    case kTypeShort:
      std::fprintf(stream, "\\int %s = %d \n", name,
                   value != nullptr ? *static_cast<short*>(value) : 0);
      return;
    case kTypeInt:
      std::fprintf(stream, "\\int %s = %d \n", name,
                   value != nullptr ? *static_cast<int*>(value) : 0);
      return;
    case kColumnFloat:
      // Widening the float to double is exact; the true flag makes keyword_number judge the digits
      // at float precision.
      std::fprintf(
          stream, "\\float %s = %s \n", name,
          keyword_number(value != nullptr ? *static_cast<float*>(value) : 0.0f, true).c_str());
      return;
    case kTypeDouble:
      std::fprintf(
          stream, "\\float %s = %s \n", name,
          keyword_number(value != nullptr ? *static_cast<double*>(value) : 0.0, false).c_str());
      return;
    default:
      Stat.PrintErrorMessage(this, "data type is unknown in TableOutput.WriteKey",
                             code_of(fn::TABLEOUT_WRITEKEY, msg::UNKNOWN_DATA_TYPE));
  }
}

void TableOutput::WriteGeneral() {
  if (!HasName() || !RequireWritable(code_of(fn::TABLEOUT_GENERAL, msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  std::fprintf(stream, "\\char comment = Output from %s, version %5.2f\n",
               Stat.program != nullptr ? Stat.program : "", Stat.version);
  std::fprintf(stream, "\\char Date-Time = %s\n", skyweave::local_date_text().c_str());
  std::fprintf(stream, "\\char comment = pixcore library version %5.2f\n",
               static_cast<double>(pixcore_version()));
}

// ------------------------------------------------------------ TableOutputList

TableOutputList::TableOutputList(char const** descriptor, short level, int n, char const** labels,
                                 char const* types, int wide_form)
    : object(descriptor, level),
      TableOutput(descriptor, level),
      ncols(0),
      wide(wide_form),
      columns(nullptr) {
  // A missing name becomes an empty string and not null, because BuildColumns takes a null owner
  // name as the request for untyped columns.
  BuildColumns(n, labels, types, descriptor != nullptr && descriptor[0] ? descriptor[0] : "");
}

TableOutputList::TableOutputList(char const* name, short level, int n, char const** labels,
                                 char const* types, int wide_form)
    : object(name, level), TableOutput(name, level), ncols(0), wide(wide_form), columns(nullptr) {
  BuildColumns(n, labels, types, name != nullptr ? name : "");
}

TableOutputList::TableOutputList(char const** descriptor, short level, int n, int wide_form)
    : object(descriptor, level),
      TableOutput(descriptor, level),
      ncols(0),
      wide(wide_form),
      columns(nullptr) {
  // The null owner name makes BuildColumns stop after clearing the records, before it would look
  // at the labels and types.
  BuildColumns(n, nullptr, nullptr, nullptr);
}

// The contents of each column are freed before the array that holds their pointers. ncols becomes
// nonzero only once the array exists, so the loop covers exactly the records that were cleared.
TableOutputList::~TableOutputList() {
  if (columns != nullptr) {
    for (int i = 0; i < ncols; ++i) list_column_free(columns[i]);
  }
  delete[] columns;
}

// owner_name null: columns without names or types, to be set later.
void TableOutputList::BuildColumns(int n, char const** labels, char const* types,
                                   char const* owner_name) {
  // With no columns requested, ncols stays 0 and columns stays null, which the loops and range
  // checks elsewhere accept.
  if (n <= 0) return;
  columns = new (std::nothrow) ListColumn[static_cast<size_t>(n)];
  if (columns == nullptr) {
    Stat.PrintErrorMessage(this, "malloc failed for table output",
                           code_of(fn::TABLEOUTLIST_BUILD, msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  ncols = n;
  // All records are cleared before any is named, because the loop below may return early. The
  // columns from the failing one onwards then stay untyped, and the destructor can still free
  // every record.
  for (int i = 0; i < n; ++i) list_column_clear(columns[i]);
  if (owner_name == nullptr) return;
  for (int i = 0; i < n; ++i) {
    if (labels == nullptr || labels[i] == nullptr) {
      std::printf("not enough column labels, the constructor for %s asks for %d labels\n",
                  owner_name, n);
      Stat.PrintErrorMessage(this, code_of(fn::TABLEOUTLIST_BUILD, msg::BEYOND_LAST_ITEM));
      return;
    }
    const char letter = types != nullptr ? types[i] : '\0';
    const int type = column_type_of_letter(letter);
    if (type == 0) {
      std::printf("type %c in the constructor for %s is unknown\n", letter != '\0' ? letter : ' ',
                  owner_name);
      Stat.PrintErrorMessage(this, code_of(fn::TABLEOUTLIST_BUILD, msg::UNKNOWN_DATA_TYPE));
      return;
    }
    list_column_set_name(columns[i], labels[i]);
    columns[i].type = type;
  }
}

// Column numbers start at 0. Both arguments are checked before anything is stored, so a bad column
// or type letter leaves the column as it was.
void TableOutputList::InitializeColumn(char const* name, char type, int column) {
  if (!HasName()) return;
  if (column < 0 || column >= ncols) {
    Stat.PrintErrorMessage(this, kColumnRange,
                           code_of(fn::TABLEOUTLIST_BUILD, msg::VALUE_OUT_OF_RANGE));
    return;
  }
  const int code = column_type_of_letter(type);
  if (code == 0) {
    std::printf("type %c in the InitializeColumn is unknown\n", type != '\0' ? type : ' ');
    Stat.PrintErrorMessage(this, code_of(fn::TABLEOUTLIST_BUILD, msg::UNKNOWN_DATA_TYPE));
    return;
  }
  ListColumn& c = columns[column];
  list_column_set_name(c, name);
  // Only the name changes when the type is the same, so values already stored are kept.
  if (c.type == code) return;
  c.type = code;
  // Allocated before it had this type: give it values of the new type.
  if (c.nrows > 0 && !list_column_allocate(c, c.nrows)) {
    // With no rows, CheckCell refuses every cell of this column, so the setters can't write to
    // storage that was not obtained.
    c.nrows = 0;
    Stat.PrintErrorMessage(this, "failed to allocate data for a data table",
                           code_of(fn::TABLEOUTLIST_BUILD, msg::MEMORY_ALLOCATION_FAILED));
  }
}

// Stops at the first column that fails: earlier columns already have n rows, the failing one has 0
// and later ones keep their former count. The return value is ncols in either case, so it doesn't
// show success. A negative n fails at the first column.
int TableOutputList::Allocate(int n) {
  if (!HasName()) return ncols;
  const int failed = code_of(fn::TABLEOUTLIST_BUILD, msg::MEMORY_ALLOCATION_FAILED);
  for (int i = 0; i < ncols; ++i) {
    if (n < 0 || !list_column_allocate(columns[i], n)) {
      columns[i].nrows = 0;
      Stat.PrintErrorMessage(this, "failed to allocate data for a data table", failed);
      return ncols;
    }
    columns[i].nrows = n;
  }
  return ncols;
}

// Only the row counts are lowered; no storage is released or moved. A later call can't raise a
// count again. For columns of 10 and 5 rows, a size of 8 shortens the first and reports the
// second.
int TableOutputList::ReduceSize(int n) {
  if (!HasName()) return ncols;
  const int code = code_of(fn::TABLEOUTLIST_SET, msg::VALUE_OUT_OF_RANGE);
  for (int i = 0; i < ncols; ++i) {
    if (n < 0) {
      Stat.PrintErrorMessage(this, "new size requested is negative", code);
      return ncols;
    }
    if (columns[i].nrows < n) {
      Stat.PrintErrorMessage(
          this, "new size requested is greater than the number of rows in the column", code);
      continue;
    }
    columns[i].nrows = n;
  }
  return ncols;
}

// The order of the tests matters: the column range must hold before the record is read for its
// type and rows. Rows count from 0, so 5 rows accept 0 to 4. The data pointer is tested as well,
// since a row count alone doesn't prove that storage exists.
bool TableOutputList::CheckCell(int column, int row, int type, char const* type_message,
                                char const* row_message) {
  if (!HasName()) return false;
  const int out_of_range = code_of(fn::TABLEOUTLIST_SET, msg::VALUE_OUT_OF_RANGE);
  if (column < 0 || column >= ncols) {
    Stat.PrintErrorMessage(this, kColumnRange, out_of_range);
    return false;
  }
  if (columns[column].type != type) {
    Stat.PrintErrorMessage(this, type_message, code_of(fn::TABLEOUTLIST_SET, msg::WRONG_DATA_TYPE));
    return false;
  }
  if (row < 0 || row >= columns[column].nrows || columns[column].data == nullptr) {
    Stat.PrintErrorMessage(this, row_message, out_of_range);
    return false;
  }
  return true;
}

namespace {
constexpr const char* kRowRange = "row requested is greater than the number of row in the column";
}

// The value is not converted to fit: each setter accepts only columns of its own type, so the
// pointer it writes through matches what the column holds.
void TableOutputList::dset(double value, int column, int row) {
  if (!CheckCell(column, row, kColumnDouble, "the data type in this column is not double",
                 kRowRange))
    return;
  columns[column].dvalues[row] = value;
}

void TableOutputList::fset(float value, int column, int row) {
  if (!CheckCell(column, row, kColumnFloat, "the data type in this column is not float", kRowRange))
    return;
  columns[column].fvalues[row] = value;
}

void TableOutputList::iset(int value, int column, int row) {
  if (!CheckCell(column, row, kColumnInt, "the data type in this column is not integer", kRowRange))
    return;
  columns[column].ivalues[row] = value;
}

void TableOutputList::sset(char const* value, int column, int row) {
  if (!CheckCell(column, row, kColumnText, "the data type in this column is not string",
                 "row requested is greater than the number of rows in the column")) {
    return;
  }
  // Texts lie in one block of equal slots, so row 3 starts at 3 * kTextSlotSize. The cast keeps
  // that product in size_t.
  implementation::copy_text(columns[column].svalues + static_cast<size_t>(row) * kTextSlotSize,
                            kTextSlotSize, value);
}

// Does no range check, so the caller must pass a column below ncols and a row below its nrows.
// WriteData uses it both to measure and to print, which keeps widths and output in agreement.
std::string TableOutputList::CellText(int column, int row) const {
  const ListColumn& c = columns[column];
  switch (c.type) {
    case kColumnInt: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%d", c.ivalues[row]);
      return buf;
    }
    case kColumnText: {
      // A line end inside a text would end the data row: shown as a blank.
      std::string text(c.svalues + static_cast<size_t>(row) * kTextSlotSize);
      for (char& ch : text) {
        if (ch == '\n' || ch == '\r') ch = ' ';
      }
      return text;
    }
    case kColumnDouble:
      // The wide form needs at most 15 characters, as in "-1.2345678e-308", so with its separating
      // blank it still fits a 16-character column.
      return printed(wide ? "%.7e" : "%.3e", c.dvalues[row]);
    case kColumnFloat:
      return printed(wide ? "%.7e" : "%.3e", static_cast<double>(c.fvalues[row]));
    default:
      return std::string();
  }
}

void TableOutputList::WriteData() {
  if (!HasName() || !RequireWritable(code_of(fn::TABLEOUTLIST_SET, msg::FILE_NOT_OPEN_FOR_WRITE)))
    return;
  Stat.PrintMessage(this, "writing data in an tarn table");
  // Untyped columns have no type letter and no values: they are left out
  // of every row, so that the header rows and the data stay aligned.
  std::vector<int> shown;
  // From here on, k counts the shown columns and shown[k] is the index into columns; width follows
  // k.
  for (int i = 0; i < ncols; ++i) {
    if (is_column_type(columns[i].type)) shown.push_back(i);
  }
  // The first shown column sets the number of data rows; with no shown columns there are none.
  const int rows = shown.empty() ? 0 : columns[shown.front()].nrows;
  // Each column is 16 characters, or one more than its longest value, so
  // that a blank always separates a value from the column before it.
  std::vector<size_t> width(shown.size(), kFieldWidth);
  for (size_t k = 0; k < shown.size(); ++k) {
    const int n = std::min(rows, columns[shown[k]].nrows);
    // A longest text of 20 characters gives a width of 21. One of 15 or fewer leaves the width at
    // 16.
    for (int r = 0; r < n; ++r) width[k] = std::max(width[k], CellText(shown[k], r).size() + 1);
  }
  for (size_t k = 0; k < shown.size(); ++k) {
    std::fputc('|', stream);
    // The bar takes one character of the width. The name always fits the rest, being cut to 15
    // while the width is at least 16.
    put_aligned(stream, names_row_text(columns[shown[k]].name), width[k] - 1);
  }
  std::fputs("|\n", stream);
  for (size_t k = 0; k < shown.size(); ++k) {
    // Bar, letter and width - 2 blanks add up to the column width, so the next bar lands where it
    // does in the names row.
    std::fprintf(stream, "|%c%*s", type_letter(columns[shown[k]].type),
                 static_cast<int>(width[k] - 2), "");
  }
  std::fputs("|\n", stream);
  for (int r = 0; r < rows; ++r) {
    // A line ends at the first shown column that has no row r, which keeps each CellText call
    // within that column's rows.
    for (size_t k = 0; k < shown.size() && columns[shown[k]].nrows > r; ++k) {
      put_aligned(stream, CellText(shown[k], r), width[k]);
    }
    std::fputc('\n', stream);
  }
}

// The keyword lines have to go out before WriteData starts the names row. Each step checks the
// stream for itself.
void TableOutputList::WriteAll(OutputList* list) {
  if (!HasName()) return;
  WriteGeneral();
  WriteParameterList(list);
  WriteData();
}

void TableOutputList::WriteAll() {
  if (!HasName()) return;
  WriteGeneral();
  WriteParameterList();
  WriteData();
}

}  // namespace pixcore
