// Helpers of tessshape's tests: GRF table texts from keyword values, and
// the rows and keywords of the tables tessshape writes, read back with the
// test-support table reader.
#pragma once

#include <string>

#include "synth/tarn_tables.h"
#include "synth/temp_dir.h"
#include "tests/support/tables/tarn_readback.h"

namespace tessshape_testing {

// Keyword lines of a GRF table by name, in refgrid's spelling.
using GrfLines = skyweave::synth::TarnKeywordLines;

// A grid of nx x ny pixels of `scale_arcsec`, rotated by crota2 [deg],
// centred on (ra, dec).
GrfLines grf_lines(double ra, double dec, int nx, int ny, double scale_arcsec, double crota2);

// Writes the lines as a GRF table (keyword lines, then the names row of a
// table without columns) into dir/name; returns its path.
std::string write_grf_table(const skyweave::synth::TempDir& dir, const std::string& name,
                            const GrfLines& lines);

// A table of five int columns as tessshape writes them.
using IntTable = skyweave::testing::TarnIntRows;

// Reads such a table; throws std::runtime_error when it is not one.
IntTable read_int_table(const std::string& path);

}  // namespace tessshape_testing
