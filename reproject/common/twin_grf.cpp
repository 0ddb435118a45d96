// The twins' GRF update presets and frame-box rules.
#include "reproject/common/twin_front.h"

#include <cstdio>
#include <string>

#include "support/output/output_file.h"

GrfUpdateSpec twin_grf_spec(Twin twin) {
  GrfUpdateSpec s = grf_update_spec_tesswarp();
  if (twin == Twin::kTesswarpflag) {
    s.out.quote_projtype = false;
    s.out.ctype_always = true;
    s.dump = GrfDump::kBeforeAfter;
  }
  return s;
}

void twin_grf_update(Twin twin, const TwinFiles* files, const TwinGrid* grid, ModuleStatus* status,
                     skyweave::WcsPtr* grf) {
  if (module_inherits_failure(status)) return;
  // The GRF output is written first and the geometry table last: one name
  // for both is refused before either, as the table's open would refuse it.
  std::string repeated;
  if (!skyweave::distinct_output_names({files->grf_out, files->geomtbl}, &repeated)) {
    std::printf("Error in opening Output Geometry Table File %s\n%s\n", files->geomtbl,
                repeated.c_str());
    status->code = module_code(kTwinFnCompute, kTwinMsgFopen);
    return;
  }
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
