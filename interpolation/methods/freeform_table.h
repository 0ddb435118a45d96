// The free-form sample table of interpolation method 5: a TARN table with
// one row per sample point inside an input pixel and the columns point_id
// (integer), x and y (reals: the position in pixel units from the pixel's
// lower-left corner, so the centre lies half a pixel in on both axes) and
// the optional weight (real, 1 when absent). Column names are matched
// without regard to case; when a name occurs twice the later column is used.
#pragma once

#include <vector>

#include "support/common/module_status.h"

// The table in memory, held for the current frame.
struct FreeFormTable {
  int n = 0;                   // number of points
  std::vector<int> point_id;   // n ids
  std::vector<double> x, y;    // n positions inside the pixel [px]
  std::vector<double> weight;  // n weights (1 when the table has no weight column)
};

// Status codes of the table reader (function READ_FF_TABLE).
constexpr int kFreeFormOpenFailed = 0x170011;  // FOPEN_FAILED
constexpr int kFreeFormReadError = 0x170003;   // TABLE_READ_ERR
constexpr int kFreeFormMissingColumn = 0x17001E;
constexpr int kFreeFormNoMemory = 0x170071;  // MALLOC_FAILED

// read_FF_table
// Given:    status  its verbose flag prints the reading trace; returns at
//                   once when its code is not 0
//           name    path of the table file
// Returned: table   cleared, then filled with every data row
//           status->code  0, or on failure (with its message printed):
//                   0x170011 the file cannot be opened or is not a table;
//                   0x170003 no columns, unreadable column information, a
//                   cell that cannot be read as its type, or a table with
//                   no data rows; 0x17001E one of point_id, x, y missing
//                   (each missing one reported); 0x170071 no memory.
// The table is closed on every path once opened.
void read_FF_table(FreeFormTable* table, ModuleStatus* status, const char* name);

// ff_printerr: prints message and a newline and sets status->code to 0x17001E.
void ff_printerr(ModuleStatus* status, const char* message);
