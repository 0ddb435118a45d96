// The second layout of a GRF table: the grid a module used, written back as
// keyword lines only (no column rows, no data rows), so that later modules
// can read it like any GRF table.
#pragma once

#include <string>

#include "support/common/module_status.h"
#include "support/geometry/grf_grid.h"
#include "support/geometry/grf_keywords.h"

// How a module writes the layout.
struct GrfOutLayout {
  const char* writer = "Tesswarp";  // "\char comment = Output from <writer>"
  bool quote_projtype = true;       // PROJTYPE between single quotes
  bool ctype_always = false;        // CTYPE lines also when the input had none
  bool slit_lines = false;          // a spectral grid: RA_SLT, DEC_SLT, ROT_SLT last
};

// grf_date_time_text: the local date and time in the 24-character calendar
// form followed by a newline ("Thu Mar  7 14:05:09 2024\n"), or
// "UNKNOWN DATE & TIME.\n" when the system time is not available.
std::string grf_date_time_text();

// grf_out_text: the file's text, in this order: comment, Date-Time,
// PROJTYPE, CRVAL1, CRVAL2 ("%f"), CRPIX1', CRPIX2' ("%f"), CROTA2 ("%f"),
// NAXIS1', NAXIS2', CDELT1', CDELT2' ("%12.9f"), CTYPE1 and CTYPE2 between
// double quotes (when the input had each, or always), EQUINOX (only when
// not 2000), and with slit_lines RA_SLT, DEC_SLT, ROT_SLT ("%f").
std::string grf_out_text(const GrfKeywords& kw, const GrfGrid& grid, const GrfOutLayout& layout);

// grf_write_out: creates or replaces `path` with grf_out_text, written
// under a temporary name that becomes `path` only when the text is written
// whole.
//   Result: true; false with status->code = 0x040011, the message
//           " read_grf_output table error: open ofile = %s\n" and a line
//           "<path>: <reason>" when the file cannot be created (or names an
//           input of the run) or written whole; an older file is left as it
//           was.
bool grf_write_out(const char* path, const GrfKeywords& kw, const GrfGrid& grid,
                   const GrfOutLayout& layout, ModuleStatus* status);
