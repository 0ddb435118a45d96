/*
 * Wraps the table library's lookups for colorlink: status codes become an index, a bool or a 0,
 * and a missing column or keyword is reported here, while an unreadable cell is only signalled, so
 * that the caller can name its column and row through colorlink_extraction_failed.
 */
#include "merge/colorlink/colorlink_cells.h"

#include <cstdio>

#include "support/table/tarn.h"

int colorlink_find_column(int h, const std::string& name) {
  const int col = tbl_column(h, name.c_str());
  if (col < 0) std::printf("\n* * * E R R O R:  Table column not found: %s\n", name.c_str());
  return col;
}

bool colorlink_keyword(int h, const char* name, const std::string& file, std::string* value) {
  char text[kTblKeyTextSize];
  int k = 0;
  // On failure *value keeps what it held, since it is set only after this test.
  if (tbl_keyval(h, name, text, &k) != TBL_OK) {
    std::printf("\n* * * E R R O R:  Keyword '%s' not found in file %s\n", name, file.c_str());
    return false;
  }
  *value = text;
  return true;
}

bool colorlink_cell(int h, int row, int col, int* value) {
  return tbl_colval(h, row, col, TBL_TYPE_INT, value) == TBL_OK;
}

bool colorlink_cell(int h, int row, int col, double* value) {
  return tbl_colval(h, row, col, TBL_TYPE_DOUBLE, value) == TBL_OK;
}

int colorlink_extraction_failed(const std::string& column, int row) {
  std::printf(
      "\n* * * E R R O R:  Extraction of table data failed"
      "\n                  parameter = %s; row = %d\n",
      column.c_str(), row);
  return 0;
}
