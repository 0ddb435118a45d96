/*
 * Manages the storage of one table column, whose type code decides which typed array holds the
 * values. A record has to be cleared before its first allocation, because allocating starts by
 * releasing whatever the typed pointers hold. The data pointer is a second view of the one typed
 * array, so both are set and reset together.
 */
#include "pixcore/table_column.h"

#include <cstring>
#include <new>

#include "pixcore/list_element.h"

namespace pixcore {

// Drops the pointers without releasing them, so a record that owns an array needs list_column_free
// first.
void list_column_clear(ListColumn& column) {
  column.data = nullptr;
  column.dvalues = nullptr;
  column.fvalues = nullptr;
  column.ivalues = nullptr;
  column.svalues = nullptr;
  column.name[0] = '\0';
  column.type = 0;
  column.nrows = 0;
}

void list_column_set_name(ListColumn& column, char const* name) {
  implementation::copy_text(column.name, sizeof column.name, name);
}

// Only the typed pointers own memory; data aliases one of them and is not deleted. Deleting null
// does nothing, so a second call has no effect.
void list_column_free(ListColumn& column) {
  delete[] column.dvalues;
  delete[] column.fvalues;
  delete[] column.ivalues;
  delete[] column.svalues;
  column.data = nullptr;
  column.dvalues = nullptr;
  column.fvalues = nullptr;
  column.ivalues = nullptr;
  column.svalues = nullptr;
}

bool list_column_allocate(ListColumn& column, int n) {
  list_column_free(column);
  if (n < 0) return false;
  // One element at least, so that an allocated column of 0 rows still
  // counts as loaded.
  const size_t count = n > 0 ? static_cast<size_t>(n) : 1;
  switch (column.type) {
    case kColumnDouble:
      column.dvalues = new (std::nothrow) double[count]();
      column.data = column.dvalues;
      break;
    case kColumnFloat:
      column.fvalues = new (std::nothrow) float[count]();
      column.data = column.fvalues;
      break;
    case kColumnInt:
      column.ivalues = new (std::nothrow) int[count]();
      column.data = column.ivalues;
      break;
    case kColumnText:
      // Keeps count * kTextSlotSize from wrapping around in size_t, which would give an array
      // smaller than its slots.
      if (count > static_cast<size_t>(-1) / kTextSlotSize) return false;
      column.svalues = new (std::nothrow) char[count * kTextSlotSize]();
      column.data = column.svalues;
      break;
    default:
      return true;  // untyped: nothing to hold
  }
  return column.data != nullptr;
}

bool is_column_type(int type) {
  return type == kColumnText || type == kColumnInt || type == kColumnFloat || type == kColumnDouble;
}

// The letter 's' gives int here, while column_type_of_type_text gives 0 for it.
int column_type_of_letter(char letter) {
  switch (letter) {
    case 'd': return kColumnDouble;
    case 'r':
    case 'f': return kColumnFloat;
    case 'i':
    case 's': return kColumnInt;
    case 'c': return kColumnText;
    default: return 0;
  }
}

int column_type_of_type_text(char const* type_text) {
  if (type_text == nullptr) return 0;
  switch (type_text[0]) {
    case 'r':
    case 'f': return kColumnFloat;
    case 'd': return kColumnDouble;
    case 'i': return kColumnInt;
    case 'c': return kColumnText;
    default: return 0;
  }
}

}  // namespace pixcore
