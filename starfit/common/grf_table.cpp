/*
 * Builds a libwcs coordinate record from the keywords of a GRF table, and extracts the file-name
 * suffix that tells a table from an image. The keywords are read first, then one of two libwcs
 * constructors is chosen by the axis types, and the caller owns the result.
 */
#include "starfit/common/grf_table.h"

#include <cstring>

#include "pixcore/object.h"
#include "pixcore/table_input.h"
#include "support/twoplane/twoplane.h"

namespace starfit {

skyweave::WcsPtr read_grf_table(const char* path, bool axis_types, bool* opened) {
  pixcore::TableInput table(path, pixcore::kRequired);
  *opened = table.Open("r") == 0;
  if (!*opened) return nullptr;
  char proj[pixcore::kTableKeyValueSize];
  double crval1 = 0, crval2 = 0, crpix1 = 0, crpix2 = 0, crota2 = 0, cdelt1 = 0, cdelt2 = 0;
  int naxis1 = 0, naxis2 = 0;
  // Read even when the CTYPE pair later decides the projection, so a table needs PROJTYPE in
  // either case.
  table.ReadKey("PROJTYPE", proj);
  table.ReadKey("CRVAL1", &crval1);
  table.ReadKey("CRVAL2", &crval2);
  table.ReadKey("CRPIX1", &crpix1);
  table.ReadKey("CRPIX2", &crpix2);
  table.ReadKey("CROTA2", &crota2);
  table.ReadKey("CDELT1", &cdelt1);
  table.ReadKey("CDELT2", &cdelt2);
  table.ReadKey("NAXIS1", &naxis1);
  table.ReadKey("NAXIS2", &naxis2);
  skyweave::WcsPtr grf;
  // Both keywords must be present; a table with only one of them falls back to PROJTYPE. Equinox
  // and epoch are fixed at 2000 in both branches.
  if (axis_types && table.HaveKey("CTYPE1") && table.HaveKey("CTYPE2")) {
    char ctype1[pixcore::kTableKeyValueSize], ctype2[pixcore::kTableKeyValueSize];
    table.ReadKey("CTYPE1", ctype1);
    table.ReadKey("CTYPE2", ctype2);
    grf = wcs_qorv_init(naxis1, naxis2, ctype1, ctype2, crpix1, crpix2, crval1, crval2, nullptr,
                        cdelt1, cdelt2, crota2, 2000, 2000.0);
  } else {
    grf.reset(wcsxinit(crval1, crval2, cdelt1, crpix1, crpix2, naxis1, naxis2, crota2, 2000,
                       2000.0, proj));
    // wcsxinit takes one scale, in arcsec: both increments come from the table.
    if (grf) wcsreset(grf.get(), crpix1, crpix2, crval1, crval2, cdelt1, cdelt2, crota2, nullptr);
  }
  table.Close();
  if (grf) grf->distcode = 0;
  return grf;
}

std::string grf_file_type(const char* path) {
  // The last dot counts: "grid.v2.tbl" gives "tbl", and "grid." gives an empty type just as "grid"
  // does. Case is kept.
  const char* dot = std::strrchr(path, '.');
  return dot ? std::string(dot + 1) : std::string();
}

}  // namespace starfit
