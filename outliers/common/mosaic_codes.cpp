/*
 * Builds two decode tables, one for function codes and one for message codes, each by applying a
 * short list of changes to the run frame's rows and keeping that table's text for unknown codes.
 */
#include "outliers/common/mosaic_codes.h"

#include <vector>

#include "support/module/run_frame_codes.h"

// Both statics are made on the first call and kept for the whole run, so the returned reference
// stays valid. rows must be declared before table, which is built from it.
const CodeTable& mosaic_functions() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      run_frame_functions(), {{0x04, "GRF_READ"}, {0x05, "READ_GEOM"}, {0x08, "VEC_MULT"},
                              {0x13, nullptr}, {0x17, "TILE_GEOM"}, {0x18, nullptr},
                              {0x1D, "COPY_HDR"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_functions().unknown);
  return table;
}

const CodeTable& mosaic_messages() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      run_frame_messages(), {{0x02, nullptr},
                             {0x05, "FITSOPEN_FAILED"},
                             {0x08, "MISSING_COLUMN"},
                             {0x09, "ITERATIONS_OVERFLOW"},
                             {0x10, nullptr},
                             {0x1A, "ERROR IN reading the input FITS header"},
                             {0x1D, "ARRAY_OVERFLOW"},
                             {0x1E, "TABLE_READ"},
                             {0x1F, "MEDIAN_COMPUTATIONS_FAILED"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_messages().unknown);
  return table;
}
