// tesswarp's work steps. The GRF table update and the per-frame
// regridding are not built yet: both steps keep the inherited-status rule
// and otherwise do nothing, so a run that passes its set-up ends with 0.
#include "interpolation/tesswarp/tesswarp.h"

void tesswarp_grf_update(TesswarpOptions* /*opts*/, TesswarpFiles* /*files*/,
                         TesswarpLists* /*lists*/, ModuleStatus* status, WorldCoor** /*grf*/) {
  if (module_inherits_failure(status)) return;
}

void tesswarp_compute_results(TesswarpOptions* /*opts*/, TesswarpFiles* /*files*/,
                              TesswarpLists* /*lists*/, TesswarpFrameNames* /*frame*/,
                              ModuleStatus* status, WorldCoor* /*grf*/) {
  if (module_inherits_failure(status)) return;
}
