// Cells and columns of colorlink's input tables, with the messages of a
// column, keyword or cell that cannot be read.
#pragma once

#include <string>

// colorlink_find_column: the column's index, or -1 with "Table column not
// found" printed.
int colorlink_find_column(int h, const std::string& name);

// colorlink_keyword: the keyword's value text; false with "Keyword '%s' not
// found in file %s" printed (the name as looked up).
bool colorlink_keyword(int h, const char* name, const std::string& file, std::string* value);

// Cells of a row as numbers; false when the cell cannot be read.
bool colorlink_cell(int h, int row, int col, int* value);
bool colorlink_cell(int h, int row, int col, double* value);

// colorlink_extraction_failed: prints the message of a cell that cannot be
// read (or is not a finite number where one is needed) and returns 0.
int colorlink_extraction_failed(const std::string& column, int row);
