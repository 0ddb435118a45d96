// The GRF update of an ordinary grid, over the reader, the rescaling and
// the writer.
#include "support/geometry/grf_update.h"

#include <cstdio>

GrfUpdateSpec grf_update_spec_tesswarp() {
  GrfUpdateSpec s;
  s.size_message = 0x1A;
  s.wcs_message = 0x10;
  s.out.writer = "Tesswarp";
  return s;
}

GrfUpdateSpec grf_update_spec_tessshape() {
  GrfUpdateSpec s;
  s.size_message = 0x07;
  s.wcs_message = 0x09;
  s.out.writer = "Tessshape";
  return s;
}

namespace {

// Reads the table and applies the margin and the new pixel size.
bool grid_from_table(const char* grf_in, const GrfRequest& request, const GrfUpdateSpec& spec,
                     ModuleStatus* status, GrfKeywords* kw, GrfGrid* grid) {
  if (status->verbose) std::printf(" grf_updat_table: GRF input filename = %s\n", grf_in);
  if (!grf_read_keywords(grf_in, false, kw, status)) return false;
  // Noted before the margin goes on, because padding could hide a bad size: NAXIS1 = -4 with a
  // margin of 10 at each end becomes 16, which the grid check alone would accept.
  const bool table_sizes_ok = kw->naxis1 >= 0 && kw->naxis2 >= 0;
  grf_add_margin(request.margin, status->verbose, kw);
  if (spec.dump == GrfDump::kBeforeAfter && status->verbose) grf_print_table_dump(*kw);
  if (spec.rescale_echo && status->verbose) {
    const GrfRescale& r = request.rescale;
    std::printf("grf_update: input pixsize = %f %f pixratio = %f %f  \n", r.psize[0], r.psize[1],
                r.ratio[0], r.ratio[1]);
  }
  *grid = grf_rescale(*kw, request.rescale);
  // Defaulted ahead of the size check, so a caller that asked for the keywords gets filled CTYPEs
  // even when the grid is refused.
  grf_default_ctypes(kw);
  if (!table_sizes_ok || !grf_grid_usable(*grid)) {
    status->code = module_code(kGrfFunction, spec.size_message);
    return false;
  }
  if (status->verbose) grf_print_dump(spec.dump, *kw, *grid);
  return true;
}

}  // namespace

void grf_update(const char* grf_in, const char* grf_out, const GrfRequest& request,
                const GrfUpdateSpec& spec, ModuleStatus* status, skyweave::WcsPtr* grf,
                GrfKeywords* kw, GrfGrid* grid) {
  if (module_inherits_failure(status)) return;
  // Reached only with a clean status on entry. After an earlier step's failure the caller's old
  // record is left as it was.
  grf->reset();
  GrfKeywords keywords;
  GrfGrid used;
  const bool ok = grid_from_table(grf_in, request, spec, status, &keywords, &used);
  // Copied out before the result is tested, so kw and grid also reach the caller on failure. If
  // the table could not be read, grid is a default GrfGrid and kw holds whatever the reader had
  // stored by then.
  if (kw != nullptr) *kw = keywords;
  if (grid != nullptr) *grid = used;
  if (!ok) return;
  *grf = grf_make_wcs(keywords, used, spec.epoch);
  if (*grf == nullptr) {
    std::printf(" grf_update: WCS of the GRF cannot be made\n");
    status->code = module_code(kGrfFunction, spec.wcs_message);
    return;
  }
  // By now the record exists, so a run without an output name ends here as a success.
  if (grf_out == nullptr || grf_out[0] == '\0') return;
  if (status->verbose) std::printf(" grf_updat_table: GRF output filename = %s\n", grf_out);
  grf_write_out(grf_out, keywords, used, spec.out, status);
}
