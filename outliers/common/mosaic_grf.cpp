// GRF step of the outlier and co-addition modules.
#include "outliers/common/mosaic_grf.h"

#include <cstddef>
#include <cstdio>

#include "support/common/checked_size.h"
#include "support/geometry/grf_grid.h"
#include "support/geometry/grf_keywords.h"

namespace {

skyweave::WcsPtr unusable(const char* path, ModuleStatus* status) {
  std::printf("GRF table %s does not define a usable grid\n", path);
  status->code = module_code(kGrfFunction, kGrfMsgIncorrectParams);
  return nullptr;
}

// A sky grid whose projection libwcs does not know becomes a linear one;
// its sky positions would be wrong everywhere.
bool projection_known(const GrfKeywords& kw, const WorldCoor* wcs) {
  const bool sky = kw.ctype1.rfind("RA", 0) == 0 || kw.ctype2.rfind("DEC", 0) == 0;
  return !sky || wcs->prjcode > WCS_LIN;
}

// The modules hold planes of the grid's pixels as floats; a grid whose
// plane cannot be held is refused here rather than after gigabytes of
// allocation further on.
bool grid_fits_in_memory(const GrfGrid& grid) {
  std::size_t pixels = 0;
  return skyweave::checked_array_size({grid.naxis[0], grid.naxis[1]}, sizeof(float), &pixels);
}

}  // namespace

skyweave::WcsPtr mosaic_grf_read(const char* path, double cd[4], ModuleStatus* status,
                                 bool print_cd, bool refuse_unholdable) {
  if (module_inherits_failure(status)) return nullptr;
  if (status->verbose) std::printf(" grf_updat_table: GRF input filename = %s\n", path);
  GrfKeywords kw;
  if (!grf_read_keywords(path, false, &kw, status)) return nullptr;
  grf_default_ctypes(&kw);
  const GrfGrid grid = grf_rescale(kw, GrfRescale{});
  if (status->verbose) grf_print_dump(GrfDump::kReader, kw, grid);
  if (!grf_grid_usable(grid) || (refuse_unholdable && !grid_fits_in_memory(grid))) {
    return unusable(path, status);
  }
  skyweave::WcsPtr wcs = grf_make_wcs(kw, grid, 0.0);
  if (!wcs || !projection_known(kw, wcs.get())) return unusable(path, status);
  if (cd == nullptr) return wcs;
  for (int i = 0; i < 4; ++i) cd[i] = wcs->cd[i];
  if (status->verbose && print_cd) std::printf("wcs %f %f %f %f\n", cd[0], cd[1], cd[2], cd[3]);
  return wcs;
}

void mosaic_write_grf_wcs(fitsfile* f, const WorldCoor* grf, int x_offset, int y_offset,
                          int* status) {
  auto update_double = [&](const char* key, double v, const char* comment) {
    fits_update_key(f, TDOUBLE, key, &v, comment, status);
  };
  auto update_string = [&](const char* key, const char* v, const char* comment) {
    fits_update_key_str(f, key, v, comment, status);
  };
  update_double("CRVAL1", grf->xref, "[deg] RA at CRPIX1,CRPIX2");
  update_double("CRVAL2", grf->yref, "[deg] DEC at CRPIX1,CRPIX2");
  update_string("CTYPE1", grf->ctype[0], "RA projection type");
  update_string("CTYPE2", grf->ctype[1], "DEC projection type");
  update_double("CROTA2", grf->rot, "[deg] Orientation of axis 2 (W of N, +=CW)");
  update_double("CDELT1", grf->xinc, "[deg/pix] Scale for axis 1");
  update_double("CDELT2", grf->yinc, "[deg/pix] Scale for axis 2");
  update_double("CRPIX1", grf->xrefpix - x_offset, "Reference pixel along axis 1");
  update_double("CRPIX2", grf->yrefpix - y_offset, "Reference pixel along axis 2");
}
