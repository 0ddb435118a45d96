// The GRF update of a spectral grid: keywords, grids, record, per-frame
// rows and the written grid.
#include "support/geometry/grf_spectral.h"

#include <cstdio>
#include <new>
#include <string>

#include "support/geometry/grf_out.h"
#include "support/module/module_numbers.h"
#include "support/table/tarn.h"
#include "support/table/tbl_handle.h"

namespace {

void fail(ModuleStatus* status, int message) {
  status->code = module_code(kGrfFunction, message);
}

// The run's grid and the written one; false (0x04001A) when either is
// unusable. With method 4 the second pass rescales every frame by the same
// rule, so a rescaled grid that cannot be used is refused here already.
bool spectral_grids(const GrfSpectralRequest& request, ModuleStatus* status, GrfSpectral* out) {
  const GrfKeywords& kw = out->kw;
  if (status->verbose) {
    const GrfRescale& r = request.rescale;
    std::printf("grf_update: input pixsize = %f %f pixratio = %f %f  \n", r.psize[0], r.psize[1],
                r.ratio[0], r.ratio[1]);
  }
  out->out_grid = grf_rescale(kw, request.rescale);
  out->grid = request.method4 ? grf_rescale(kw, GrfRescale{}) : out->out_grid;
  const bool table_sizes_ok = kw.naxis1 >= 0 && kw.naxis2 >= 0;
  if (!table_sizes_ok || !grf_grid_usable(out->grid) || !grf_grid_usable(out->out_grid)) {
    fail(status, kGrfMsgWrongSize);
    return false;
  }
  return true;
}

void report_unmatched(ModuleStatus* status) {
  std::printf("Unmatched number of files in input list and GRF\n");
  fail(status, kGrfMsgUnmatchedFiles);
}

// Reads the crval1 cell of every data row, from row 0 to the end of the
// table (steps of the reader's own row cursor).
bool read_crval1_rows(int table, ModuleStatus* status, std::vector<double>* rows) {
  int nrows = 0;
  const int counted = tbl_numcheck(table, &nrows);
  if (status->verbose) std::printf(" Number of params in table file = %d\n", nrows);
  if (counted != TBL_EOF && counted != TBL_OK) {
    std::printf("Error in reading GRF table data rows\n");
    fail(status, kGrfMsgTableRead);
    return false;
  }
  const int col = tbl_column(table, "crval1");
  if (col < 0) {
    std::printf("missing column 'crval1' in input GRF\n");
    fail(status, kGrfMsgMissingColumn);
    return false;
  }
  try {
    rows->reserve(static_cast<std::size_t>(nrows));
    for (int row = 0;; ++row) {
      int read = TBL_OK;
      const char* text = tbl_colstr(table, row, col, &read);
      if (read == TBL_EOF) break;
      if (read != TBL_OK) {
        std::printf(" read_geom_input table error: Read Data\n");
        fail(status, kGrfMsgTableRead);
        return false;
      }
      rows->push_back(module_atof(text));
      if (status->verbose) std::printf("tbl file data nrec %d crval %f \n", row, rows->back());
    }
  } catch (const std::bad_alloc&) {
    fail(status, kGrfMsgMallocFailed);
    return false;
  }
  return true;
}

// The record, the frame-count check and the rows; false when the step ends
// here without writing GRF_OUT.
bool spectral_record_and_rows(int table, const GrfSpectralRequest& request, ModuleStatus* status,
                              skyweave::WcsPtr* grf, GrfSpectral* out) {
  const GrfKeywords& kw = out->kw;
  const GrfGrid& g = out->grid;
  *grf = grf_sed_wcs(kw.crval1, kw.crval2, g.cdelt[0], g.cdelt[1], g.crpix[0], g.crpix[1],
                     g.naxis[0], g.naxis[1], kw.crota2, kw.equinox, 2000.0);
  if (*grf == nullptr) {
    std::printf(" grf_update: WCS of the GRF cannot be made\n");
    fail(status, kGrfMsgWcsRef);
    return false;
  }
  if (kw.input_n != request.num_frames) report_unmatched(status);
  if (!read_crval1_rows(table, status, &out->crval1)) return false;
  // A frame without a row would have no place on the slit: the table does
  // not describe this set of frames.
  const bool rows_short = out->crval1.size() < static_cast<std::size_t>(request.num_frames);
  if (rows_short && status->code == 0) report_unmatched(status);
  return true;
}

}  // namespace

skyweave::WcsPtr grf_sed_wcs(double crval1, double crval2, double cdelt1, double cdelt2,
                             double crpix1, double crpix2, int naxis1, int naxis2, double rot,
                             int equinox, double epoch) {
  char projection[] = "SED";
  skyweave::WcsPtr w(wcsxinit(crval1, crval2, cdelt1, crpix1, crpix2, naxis1, naxis2, rot,
                              equinox, epoch, projection));
  if (!w) return nullptr;
  if (wcsreset(w.get(), crpix1, crpix2, crval1, crval2, cdelt1, cdelt2, rot, nullptr) != 0) {
    return nullptr;
  }
  return w;
}

GrfGrid grf_sed_second_pass(const WorldCoor* grf, double psize1, double ratio1) {
  GrfKeywords kw;
  kw.naxis1 = module_double_to_int(grf->nxpix);
  kw.naxis2 = module_double_to_int(grf->nypix);
  kw.crpix1 = grf->xrefpix;
  kw.crpix2 = grf->yrefpix;
  kw.cdelt1 = grf->xinc;
  kw.cdelt2 = grf->yinc;
  GrfRescale axis1;
  axis1.psize[0] = psize1;
  axis1.ratio[0] = ratio1;
  return grf_rescale(kw, axis1);
}

void grf_spectral_update(const char* grf_in, const char* grf_out,
                         const GrfSpectralRequest& request, ModuleStatus* status,
                         skyweave::WcsPtr* grf, GrfSpectral* out) {
  if (module_inherits_failure(status)) return;
  grf->reset();
  *out = GrfSpectral{};
  if (status->verbose) std::printf(" grf_updat_table: GRF input filename = %s\n", grf_in);
  int handle = -1;
  if (!grf_read_keywords(grf_in, true, &out->kw, status, &handle)) return;
  TblHandle table(handle);
  out->kw.projtype = "SED";
  if (!spectral_grids(request, status, out)) return;
  grf_default_ctypes(&out->kw);
  if (status->verbose) grf_print_dump(GrfDump::kUpdate, out->kw, out->grid);
  if (!spectral_record_and_rows(table.get(), request, status, grf, out)) return;
  if (grf_out == nullptr || grf_out[0] == '\0') return;
  if (status->verbose) std::printf(" grf_updat_table: GRF output filename = %s\n", grf_out);
  GrfOutLayout layout;
  layout.writer = "Tesswarp";
  layout.slit_lines = true;
  grf_write_out(grf_out, out->kw, out->out_grid, layout, status);
}
