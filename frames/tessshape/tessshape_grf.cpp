// tessshape's GRF step: the shared GRF update with the margin, always
// writing the grid used to P_grf.tbl.
#include <string>

#include "frames/tessshape/tessshape.h"
#include "support/geometry/grf_update.h"

void tessshape_grf_update(TessshapeOptions* opts, TessshapeFiles* files, ModuleStatus* status,
                          skyweave::WcsPtr* grf) {
  if (module_inherits_failure(status)) return;
  GrfRequest request;
  request.rescale.psize[0] = opts->psize_1;
  request.rescale.psize[1] = opts->psize_2;
  request.rescale.ratio[0] = opts->ratio_1;
  request.rescale.ratio[1] = opts->ratio_2;
  request.margin = opts->margin;
  const std::string grf_out = std::string(opts->prefix) + kTessshapeGrfSuffix;
  grf_update(files->grf_in, grf_out.c_str(), request, grf_update_spec_tessshape(), status, grf);
}
