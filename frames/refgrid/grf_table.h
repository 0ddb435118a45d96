// The GRF table as refgrid writes it: 19 lines, keyword lines only
// (world-coordinate values of the grid and descriptive keywords), ended by
// a line of 30 blanks that reads back as a names row without columns.
#pragma once

#include <ctime>
#include <string>

// The values of one GRF table. Degrees, FITS pixel coordinates.
struct GrfTableValues {
  double crval[2] = {0.0, 0.0};
  double crpix[2] = {0.0, 0.0};
  double crota2 = 0.0;
  double cdelt[2] = {0.0, 0.0};
  int naxis[2] = {0, 0};
  int equinox = 2000;
  std::string projection = "TAN";
  std::string coord_system = "J2000";
  std::string ctype1 = "RA---TAN", ctype2 = "DEC--TAN";
};

constexpr int kGrfTableLines = 19;

// generate_char_outline: lines 0 (comment), 1 (Date-Time; `now` null gives
// "UNKNOWN DATE & TIME."), and 12 to 15 (PROJTYPE, COORDINATE_SYSTEM,
// CTYPE1, CTYPE2). Returns the line with its newline; empty for other numbers.
std::string generate_char_outline(int line, const std::string& version, const GrfTableValues& v,
                                  const std::tm* now);

// generate_int_outline: lines 9, 10 (NAXIS1, NAXIS2) and 11 (EQUINOX).
std::string generate_int_outline(int line, const GrfTableValues& v);

// generate_real_outline: lines 2 to 8 (CRVAL, CRPIX, CROTA2, CDELT) and 16,
// 17 (EXTENT_X, EXTENT_Y = NAXIS x |CDELT| [deg]).
std::string generate_real_outline(int line, const GrfTableValues& v);

// grf_table_line: line 0 to 18 of the table, from the generator that forms it.
std::string grf_table_line(int line, const std::string& version, const GrfTableValues& v,
                           const std::tm* now);

// write_output_file: creates or replaces the file and writes the 19 lines
// with the local time of writing, under a temporary name that becomes the
// file's only when all of it is written: no half-written table is left for
// the next program, and an older file stays as it was. A file the run reads
// (the multi-frame table, the namelist) is not replaced.
//   Result: 1 success, 0 failure (message printed, followed by a line
//           "<file>: <reason>")
int write_output_file(const std::string& fname, const std::string& version,
                      const GrfTableValues& v, int verbose);
