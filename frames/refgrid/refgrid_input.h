// The multi-frame table: a TARN table with the keyword N_Images and one row
// of world-coordinate values per input frame, in 12 columns.
#pragma once

#include <string>

#include "frames/refgrid/refgrid_types.h"

constexpr int kMultiFrameColumns = 12;

// read_input_file: reads the frame records of a multi-frame table.
//   Given:    fname    table name
//             verbose  0, 1 or 2
//   Returned: frames   N_Images records in row order
//   Result:   true, or false with the message printed (nothing usable read)
bool read_input_file(const std::string& fname, int verbose, FrameList* frames);

// allocate_input_data_array: an empty list with room for N records.
FrameList allocate_input_data_array(int n);

// read_input_table_data: appends the rows of the open table h to frames (its columns looked up by name); the row count must be
// N. Result 1, or 0 with the message printed.
int read_input_table_data(int h, int n, int ncols, FrameList* frames);
