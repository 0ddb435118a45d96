/*
 * Prepares and dispatches a cubic regridding run. do_interp_4 only picks the direction and passes
 * its arguments on unchanged, while the other two functions condense the option records into the
 * parameters and geometry of a run.
 */
#include "interpolation/methods/cubic.h"

CubicParams cubic_params(const RegridOptions* opts, const ModuleStatus* status,
                         const double* unc, const double* out_unc) {
  CubicParams p;
  p.alpha = opts->alpha;
  p.max_bad_pixels = opts->max_bad_pixels;
  p.with_unc = opts->unc_present && unc != nullptr && out_unc != nullptr;
  p.spectral = opts->sed != 0;
  p.verbose = status->verbose != 0;
  return p;
}

InterpGeometry cubic_geometry(const RegridOptions* opts, const RegridFrame* frame) {
  // The same sed test sets p.spectral in cubic_params, so the input size and the one-row
  // neighbourhood switch together.
  const bool spectral = opts->sed != 0;
  return interp_geometry(opts, spectral ? frame->aux_nx : frame->nx,
                         spectral ? frame->aux_ny : frame->ny);
}

void do_interp_4(const RegridOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                 const RegridFrame* frame, const double* image, const double* unc,
                 double* out, double* out_unc, double* covg, double* bad_covg) {
  // After an earlier failure neither direction runs, and the output arrays stay as the caller
  // filled them.
  if (module_inherits_failure(status)) return;
  if (opts->conserve_flux)
    do_interp_4_plane1_to_plane2(opts, status, plane, frame, image, unc, out, out_unc, covg,
                                 bad_covg);
  else
    do_interp_4_plane2_to_plane1(opts, status, plane, frame, image, unc, out, out_unc, covg,
                                 bad_covg);
}
