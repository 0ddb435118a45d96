/*
 * Turns a multi-frame table into a list of frame records, or prints what is wrong and gives none.
 * read_input_file opens the table, checks the column count and gets the expected number of records
 * from frame_count. read_input_table_data then finds the columns by name and takes each row
 * through read_row for the cells and values_possible for their ranges before adding the record.
 * Records gather in a local list that replaces the caller's at the very end, so a failed read
 * leaves the caller's list as it was.
 */
#include "frames/refgrid/refgrid_input.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

// The order is relied on by read_row, which takes entry 0 as image_id, 1 to 7 as doubles, 8 and 9
// as integers, 10 and 11 as text; the same index names the column in error messages.
const char* const kColumns[kMultiFrameColumns] = {
    "image_id", "crval1", "crval2", "crpix1", "crpix2", "crota2",
    "cdelt1",   "cdelt2", "naxis1", "naxis2", "proj_type", "coorsys"};

bool read_double(int h, int row, int col, double* out) {
  return tbl_colval(h, row, col, TBL_TYPE_DOUBLE, out) == TBL_OK;
}

bool read_int(int h, int row, int col, int* out) {
  return tbl_colval(h, row, col, TBL_TYPE_INT, out) == TBL_OK;
}

// The first `n` characters of a text cell.
bool read_text(int h, int row, int col, std::size_t n, std::string* out) {
  char* text = nullptr;
  if (tbl_colval(h, row, col, TBL_TYPE_TEXT, &text) != TBL_OK || text == nullptr) return false;
  *out = std::string(text).substr(0, n);
  return true;
}

// A cell that holds a value: neither blank nor the column's null text
// (either would read as 0, a value no required cell may stand for).
bool cell_given(int h, int row, int col) {
  int status = 0;
  const std::string text = tbl_colstr(h, row, col, &status);
  if (status != TBL_OK || text.empty()) return false;
  TblColInfo info{};
  // With no null text known for the column, a non-empty cell counts as given. Otherwise the whole
  // text must differ: with null text "null", a cell "null" is missing and "nullx" is not.
  return tbl_colinfo(h, col, &info) != TBL_OK || info.null[0] == '\0' || text != info.null;
}

// Reads columns 1 to 11 of one row (image_id already read); on failure the
// index of the column that failed. Every cell is required.
bool read_row(int h, int row, const int* col, FrameRecord* f, int* failed) {
  // Covers image_id too, since its read in the row loop does not tell a blank from a real 0.
  for (int k = 0; k < kMultiFrameColumns; ++k) {
    if (!cell_given(h, row, col[k])) return *failed = k, false;
  }
  // Targets in the order of kColumns entries 1 to 7, hence the k + 1 below.
  double* reals[] = {&f->crval1, &f->crval2, &f->crpix1, &f->crpix2,
                     &f->crota2, &f->cdelt1, &f->cdelt2};
  for (int k = 0; k < 7; ++k) {
    if (!read_double(h, row, col[k + 1], reals[k])) return *failed = k + 1, false;
  }
  if (!read_int(h, row, col[8], &f->naxis1)) return *failed = 8, false;
  if (!read_int(h, row, col[9], &f->naxis2)) return *failed = 9, false;
  // Keeps the three-letter projection code alone: "TAN-SIP" becomes "TAN".
  if (!read_text(h, row, col[10], 3, &f->proj_type)) return *failed = 10, false;
  if (!read_text(h, row, col[11], 8, &f->coorsys)) return *failed = 11, false;
  return true;
}

void list_records(const FrameList& frames) {
  std::printf("\n      Table data read:\n");
  std::printf("\n         image_id   crval1     crval2     crpix1     crpix2     crota2\n");
  for (const FrameRecord& f : frames)
    std::printf("\n         %6i %10g %10g %10g %10g %10g", f.image_id, f.crval1, f.crval2,
                f.crpix1, f.crpix2, f.crota2);
  std::printf("\n\n         image_id    cdelt1      cdelt2      naxis1   naxis2   coord_sys\n");
  for (const FrameRecord& f : frames)
    std::printf("\n         %6i    %10g %10g %8i %8i      %s      %s", f.image_id, f.cdelt1,
                f.cdelt2, f.naxis1, f.naxis2, f.proj_type.c_str(), f.coorsys.c_str());
  std::printf("\n");
}

// Values no frame can have: a frame of no pixels (or a negative count)
// would still move the grid, and a latitude beyond a pole is no position.
bool values_possible(const FrameRecord& f, int row) {
  const char* names[] = {"naxis1", "naxis2"};
  const int values[] = {f.naxis1, f.naxis2};
  for (int k = 0; k < 2; ++k) {
    if (values[k] > 0) continue;
    std::printf("\n* * * E R R O R:  Unexpected '%s' value found in input file:"
                "\n                  %d (should be > 0); row = %d\n", names[k], values[k], row);
    return false;
  }
  // Tests for the good range so that a NaN, which fails the comparison, falls through to the
  // error.
  if (std::fabs(f.crval2) <= 90.0) return true;
  std::printf("\n* * * E R R O R:  Unexpected 'crval2' value found in input file:"
              "\n                  %g (should be within -90 to 90); row = %d\n", f.crval2, row);
  return false;
}

// N_Images, or 0 (message printed) when it is missing or not above 0.
int frame_count(int h) {
  char value[kTblKeyTextSize] = {0};
  int k = -1;
  if (tbl_keyval(h, " N_Images", value, &k) != TBL_OK) {
    std::printf("\n* * * E R R O R:  Keyword '%s' not found in input file.\n", " N_Images");
    return 0;
  }
  // Text that does not start with a number gives 0 and is refused below, while "12.7" counts as
  // 12.
  const int n = std::atoi(value);
  if (n <= 0) {
    std::printf("\n* * * E R R O R:  Unexpected '%s' value found in input file:"
                "\n                  %d (should be > 0).\n", " N_Images", n);
    return 0;
  }
  return n;
}

}  // namespace

FrameList allocate_input_data_array(int n) {
  // Records are added row by row: a wrong N_Images in a small table must
  // not claim memory for records that never come.
  FrameList frames;
  // n must not be negative, as the cast would make it huge; frame_count sees to that. For n =
  // 250000 room for 100000 is set aside and the list grows as rows arrive.
  frames.reserve(static_cast<std::size_t>(n < 100000 ? n : 100000));
  return frames;
}

int read_input_table_data(int h, int n, int /*ncols*/, FrameList* frames) {
  int col[kMultiFrameColumns];
  for (int k = 0; k < kMultiFrameColumns; ++k) {
    col[k] = tbl_column(h, kColumns[k]);
    if (col[k] < 0) {
      std::printf("\n* * * E R R O R:  Table column not found: %s\n", kColumns[k]);
      return 0;
    }
  }
  int rows = 0;
  for (int row = 0;; ++row) {
    FrameRecord f;
    // A failed image_id read in mid-table also stops the loop; it is left to the row count check
    // afterwards to notice.
    if (!read_int(h, row, col[0], &f.image_id)) break;  // end of the data
    int failed = 0;
    if (!read_row(h, row, col, &f, &failed)) {
      std::printf("\n* * * E R R O R:  Extraction of table data failed"
                  "\n                  parameter = %s; row = %d\n", kColumns[failed], row);
      return 0;
    }
    if (!values_possible(f, row)) return 0;
    // Counted before storing, so with n = 3 the fourth row ends the read and is not added.
    if (++rows > n) {
      std::printf("\n* * * E R R O R:  Too many rows in input file:"
                  "\n                  %d (should be %d).\n", rows, n);
      return 0;
    }
    frames->push_back(f);
  }
  // Too many rows ended the read above, so a difference here means too few.
  if (rows != n) {
    std::printf("\n* * * E R R O R:  Unexpected number of input rows:"
                "\n                  No. read = %d; No. expected = %d\n", rows, n);
    return 0;
  }
  return 1;
}

bool read_input_file(const std::string& fname, int verbose, FrameList* frames) {
  if (verbose >= 1) std::printf("\nRead input data file.\n");
  TblFileInfo* info = nullptr;
  const int h = tbl_open(fname.c_str(), &info);
  if (h < 0) {
    std::printf("\n* * * E R R O R:  Can't open file %s\n                  ifile = %d\n",
                fname.c_str(), h);
    return false;
  }
  TblHandle closer(h);
  // Extra columns are refused too, even when the twelve needed names are present.
  if (info->ncols != kMultiFrameColumns) {
    std::printf("\n* * * E R R O R:  Too many/too few table columns in input file:"
                "\n                  %d (should be %d).\n", info->ncols, kMultiFrameColumns);
    return false;
  }
  const int n = frame_count(h);
  if (n <= 0) return false;
  if (verbose == 2) std::printf("\n      Table header read - N_Images = %d\n", n);
  if (verbose == 2) std::printf("\n   Allocate memory space for the input data.\n");
  FrameList records = allocate_input_data_array(n);
  if (verbose >= 1) std::printf("\nRead input table data.\n");
  if (!read_input_table_data(h, n, info->ncols, &records)) return false;
  if (verbose == 2) list_records(records);
  *frames = std::move(records);
  return true;
}
