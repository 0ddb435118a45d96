// The GRF step of the outlier and co-addition modules: the GRF table read
// and checked, its world-coordinate record, and the CD matrix that libwcs
// derives from it (the matrix their output headers carry).
#pragma once

#include <fitsio.h>

#include "support/common/wcstools.h"
#include "support/module/module_kit.h"

constexpr int kGrfMsgIncorrectParams = 0x19;

// mosaic_grf_read: the grid of GRF_IN.
//   Given:    path     the GRF table
//             status   verbose: " grf_updat_table: GRF input filename =
//                      %s\n", " Number of keywords = %d\n", the dump and
//                      "wcs %f %f %f %f\n" with the matrix (when
//                      print_cd)
//   Returned: cd[4]    CD1_1, CD1_2, CD2_1, CD2_2 of the record [deg/px];
//                      null: no copy and no "wcs" line
//   Result:   the record; null with status->code set:
//             0x040011, 0x040006  as grf_read_keywords reports them
//             0x040019  the table gives no usable grid (a size below 1, an
//                       increment of 0 or not finite, a reference pixel not
//                       finite), libwcs makes no record of it, or its sky
//                       axes have a projection libwcs does not know, or
//                       (with refuse_unholdable) a float plane of the grid
//                       would not fit in memory: "GRF table %s does not
//                       define a usable grid\n"
//   Returns at once (null) when status->code is non-zero on entry.
skyweave::WcsPtr mosaic_grf_read(const char* path, double cd[4], ModuleStatus* status,
                                 bool print_cd = true, bool refuse_unholdable = true);

// mosaic_write_grf_wcs: the GRF's world coordinates on an image whose first
// pixel lies at (x_offset, y_offset) on the GRF (a tile; 0, 0 for a whole
// mosaic): CRVAL1, CRVAL2, CTYPE1, CTYPE2, CROTA2, CDELT1, CDELT2, CRPIX1,
// CRPIX2, in that order. Does nothing when *status is non-zero on entry.
void mosaic_write_grf_wcs(fitsfile* f, const WorldCoor* grf, int x_offset, int y_offset,
                          int* status);
