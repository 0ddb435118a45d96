#include "interpolation/methods/cubic.h"

void do_interp_4(const TesswarpOptions* opts, ModuleStatus* status, const TwoPlaneRecord* plane,
                 const TesswarpFrameNames* frame, const double* image, const double* unc,
                 double* out, double* out_unc, double* covg, double* bad_covg) {
  if (module_inherits_failure(status)) return;
  if (opts->conserve_flux)
    do_interp_4_plane1_to_plane2(opts, status, plane, frame, image, unc, out, out_unc, covg,
                                 bad_covg);
  else
    do_interp_4_plane2_to_plane1(opts, status, plane, frame, image, unc, out, out_unc, covg,
                                 bad_covg);
}
