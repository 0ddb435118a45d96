// The column record of the table classes: one typed array of cell values
// with the column's name, shared by the table readers and writers and used
// directly by tool classes derived from them.
#pragma once

#include <cstddef>

namespace pixcore {

// CFITSIO data-type codes of table columns.
inline constexpr int kColumnText = 16;    // TSTRING: slots of kTextSlotSize characters
inline constexpr int kColumnInt = 31;     // TINT
inline constexpr int kColumnFloat = 42;   // TFLOAT
inline constexpr int kColumnDouble = 82;  // TDOUBLE

// A column name holds at most kColumnNameSize - 1 characters; a text cell
// at most kTextSlotSize - 1.
inline constexpr size_t kColumnNameSize = 20;
inline constexpr size_t kTextSlotSize = 1025;

struct ListColumn {
  void* data;        // the value array, null until allocated
  double* dvalues;   // data when the column holds doubles
  float* fvalues;    // data when it holds floats
  int* ivalues;      // data when it holds ints
  char* svalues;     // data when it holds texts: nrows slots of kTextSlotSize
  char name[kColumnNameSize];
  int type;          // kColumnFloat, kColumnDouble, kColumnInt, kColumnText; 0 untyped
  int nrows;
};

// An empty, untyped, unnamed column.
void list_column_clear(ListColumn& column);

// Stores `name` (null: empty) cut to kColumnNameSize - 1 characters.
void list_column_set_name(ListColumn& column, char const* name);

// Releases the value array (if any) and clears the typed pointers; the
// name, type and row count stay.
void list_column_free(ListColumn& column);

// Replaces the value array by `n` zeroed values of the column's type (texts
// empty). An untyped column gets no array. False when memory runs out (the
// column is then left without an array). Does not change nrows.
bool list_column_allocate(ListColumn& column, int n);

// True for the four column type codes.
bool is_column_type(int type);

// Type code of an output type letter: "d" double, "r" or "f" float, "i" or
// "s" int, "c" text; 0 for any other letter.
int column_type_of_letter(char letter);

// Type code of a table's type text by its first character (lower case
// only): "r" or "f" float, "d" double, "i" int, "c" text; 0 otherwise.
int column_type_of_type_text(char const* type_text);

}  // namespace pixcore
