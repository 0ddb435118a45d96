// The grid reference frame of a GRF table, as the point-source tools read
// it: the ten required keywords through the class library's table reader
// (a missing one ends the run with the reader's "couldn't read " error).
#pragma once

#include <string>

#include "support/common/wcstools.h"

namespace starfit {

// The GRF's world-coordinate record from the table at `path`, libwcs' own
// distortion off. With `axis_types` and both CTYPE1 and CTYPE2 in the
// table, they give the projection; otherwise PROJTYPE does, and both
// increments come from CDELT1 and CDELT2. Null when the table does not open
// (*opened false; the reader has reported it) or libwcs makes no record
// (the caller reports it).
skyweave::WcsPtr read_grf_table(const char* path, bool axis_types, bool* opened);

// The type of a GRF file, the text after the last dot of its name ("fits":
// an image whose header holds the grid, "tbl": a GRF table); empty without
// a dot.
std::string grf_file_type(const char* path);

}  // namespace starfit
