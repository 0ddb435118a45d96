// The grid a module actually uses, made from a GRF table's keywords: an
// optional margin, the change of pixel size (keeping the covered sky area
// and the left edge of the first pixel), the checks that the grid is
// usable, the verbose dump and its world-coordinate record.
//
// Pixel convention: FITS pixel coordinates (pixel k covers k - 0.5 ..
// k + 0.5), so the grid's left edge lies at 0.5 whatever its pixel size.
#pragma once

#include "support/common/wcstools.h"
#include "support/geometry/grf_keywords.h"

// The change of pixel size asked for, per axis.
struct GrfRescale {
  double psize[2] = {0.0, 0.0};  // new increment [deg/px], sign included; 0 keeps
  double ratio[2] = {1.0, 1.0};  // old / new pixel size; 1 keeps; wins over psize
};

// The rescaled grid: the primed values NAXISn', CRPIXn', CDELTn'.
struct GrfGrid {
  int naxis[2] = {0, 0};
  double crpix[2] = {0.0, 0.0};  // [FITS px]
  double cdelt[2] = {0.0, 0.0};  // [deg/px]
};

// grf_add_margin: widens the table's grid by `margin` pixels at each end of
// both axes (NAXISn += 2 margin; CRPIX does not move, so every added pixel
// lies beyond the high end of its axis). Sizes are clamped to the int
// range. With verbose on prints "margin added nx ny %d %d \n". A margin of
// 0 changes and prints nothing.
void grf_add_margin(int margin, int verbose, GrfKeywords* kw);

// grf_rescale: the grid for a new pixel size, axis by axis:
//   CDELTn' = psize when psize is not 0, CDELTn / ratio when ratio is not 1
//   NAXISn' = trunc(NAXISn x CDELTn / CDELTn' + 0.5) (clamped to int)
//   CRPIXn' = (CRPIXn - 0.5) x CDELTn / CDELTn' + 0.5
// An axis with psize 0 and ratio 1 keeps NAXISn, CRPIXn and CDELTn exactly.
GrfGrid grf_rescale(const GrfKeywords& kw, const GrfRescale& rescale);

// grf_grid_usable: true when both sizes are at least 1 and both increments
// and reference pixels are finite, the increments non-zero.
bool grf_grid_usable(const GrfGrid& grid);

// Which verbose dump a module prints after its grid is known.
enum class GrfDump {
  kUpdate,  // "GRF input header: \n", CTYPE (projection), CRVAL, CRPIX
            // (rescaled), CDELT, NAXIS (the table's), CTYPE1, CTYPE2
  kReader,  // "GRF input header: \n", CTYPE, CTYPE1, CTYPE2, CRVAL, CRPIX,
            // CDELT, NAXIS (the grid as the table gives it)
  kBeforeAfter,  // before the rescaling: "GRF input header: \n", CTYPE,
                 // CRVAL, CRPIX, CDELT, NAXIS (the table's, no CTYPE1/2);
                 // after it: "GRF output header: \n" with the new CDELT
                 // and NAXIS
};

// grf_print_dump: prints the dump of `layout` on standard output; for
// kBeforeAfter the part printed after the rescaling.
void grf_print_dump(GrfDump layout, const GrfKeywords& kw, const GrfGrid& grid);

// grf_print_table_dump: the part of kBeforeAfter printed before the
// rescaling, from the table's own values.
void grf_print_table_dump(const GrfKeywords& kw);

// grf_make_wcs: the grid's world-coordinate record, wcs_qorv_init of the
// grid's values, CTYPE1/CTYPE2 (defaulted first, see grf_default_ctypes),
// CRVAL, CROTA2 and EQUINOX of the table, no CD matrix and `epoch`.
//   Returns: the record, owned by the caller (libwcs' own distortion off),
//            or null when libwcs makes none.
skyweave::WcsPtr grf_make_wcs(const GrfKeywords& kw, const GrfGrid& grid, double epoch);
