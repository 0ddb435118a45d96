// The twins' GRF update presets and frame-box rules.
#include "reproject/common/twin_front.h"

GrfUpdateSpec twin_grf_spec(Twin twin) {
  GrfUpdateSpec s = grf_update_spec_tesswarp();
  if (twin == Twin::kTesswarpflag) {
    s.out.quote_projtype = false;
    s.out.ctype_always = true;
    s.dump = GrfDump::kBeforeAfter;
  }
  return s;
}

void twin_grf_update(Twin twin, const TwinFiles* files, const TwinGrid* grid,
                     ModuleStatus* status, skyweave::WcsPtr* grf) {
  if (module_inherits_failure(status)) return;
  GrfRequest request;
  request.rescale.psize[0] = grid->psize_1;
  request.rescale.psize[1] = grid->psize_2;
  request.rescale.ratio[0] = grid->ratio_1;
  request.rescale.ratio[1] = grid->ratio_2;
  grf_update(files->grf_in, files->grf_out, request, twin_grf_spec(twin), status, grf);
}

FrameBoxRules twin_box_rules(Twin twin) {
  FrameBoxRules r = frame_box_rules_tesswarp();
  if (twin == Twin::kTesswarpflag) {
    r.clamp_all = false;
    r.print_all_box = false;
  }
  return r;
}
