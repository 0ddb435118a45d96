// The GRF update of an ordinary (not spectral) grid, written once for every
// module that reads a GRF table: read the table, widen it by a margin,
// change its pixel size, check it, build its world-coordinate record and
// write the grid used as a new GRF table. The modules differ only in the
// values of a GrfUpdateSpec.
//
// A spectral grid reads the same keywords (grf_read_keywords with spectral
// set, which keeps the table open for its rows) and builds its record with
// its own set-up; it uses grf_rescale and grf_write_out as they are.
#pragma once

#include "support/common/module_status.h"
#include "support/common/wcstools.h"
#include "support/geometry/grf_grid.h"
#include "support/geometry/grf_keywords.h"
#include "support/geometry/grf_out.h"

struct GrfUpdateSpec {
  int size_message = 0x1A;  // message code of a grid size below 1 (in the table or rescaled)
  int wcs_message = 0x10;   // message code when libwcs makes no record of the grid
  bool rescale_echo = true; // verbose "grf_update: input pixsize = ..." line
  GrfDump dump = GrfDump::kUpdate;
  double epoch = 0.0;       // epoch given to wcs_qorv_init
  GrfOutLayout out;         // layout of the output table
};

// The module presets: tesswarp (0x04001A, 0x040010 WCS_REF, output
// "Tesswarp") and tessshape (0x040007 WRONG PIXEL SIZE INPUT, 0x040009
// WCS_IMG, output "Tessshape").
GrfUpdateSpec grf_update_spec_tesswarp();
GrfUpdateSpec grf_update_spec_tessshape();

// What a module asks of its grid beyond the table.
struct GrfRequest {
  GrfRescale rescale;  // PSIZE_n, RATIO_n
  int margin = 0;      // pixels added at each end of both axes (before rescaling)
};

// grf_update: the whole update of an ordinary grid.
//   Given:    grf_in   the GRF table
//             grf_out  the table to write the grid used into; null or empty: none
//             request  margin and pixel-size change
//             spec     the module's codes and layouts
//   Returned: *grf     the grid's world-coordinate record, owned by the
//                      caller; null on failure
//             kw, grid when not null: the table's values (margin added,
//                      CTYPEs defaulted) and the grid used
//             status   code on failure (function GRF_UPDATE, 0x04):
//                        0x11  the table cannot be opened or read as a
//                              table, or grf_out cannot be written
//                        0x06  required keywords missing (one line each)
//                        spec.size_message  a size in the table below 0,
//                              or a grid size below 1 (also a zero or
//                              non-finite increment)
//                        spec.wcs_message   libwcs makes no record
//                              (" grf_update: WCS of the GRF cannot be made\n")
//                      grf_out is written only after the record was made.
//   Verbose lines: " grf_updat_table: GRF input filename = %s\n", the
//   keyword count, the margin, the pixel-size line, the dump and
//   " grf_updat_table: GRF output filename = %s\n".
//   Returns at once when status->code is non-zero on entry.
void grf_update(const char* grf_in, const char* grf_out, const GrfRequest& request,
                const GrfUpdateSpec& spec, ModuleStatus* status, skyweave::WcsPtr* grf,
                GrfKeywords* kw = nullptr, GrfGrid* grid = nullptr);
