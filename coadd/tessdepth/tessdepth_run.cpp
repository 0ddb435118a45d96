// tessdepth's run chain, defaults and exit.
#include <cstdio>

#include "coadd/tessdepth/tessdepth.h"
#include "support/module/module_steps.h"

// Sets up, runs and ends a tessdepth run. tessdepth_main owns all the state as locals and wraps
// each step in a lambda that captures it by reference, so the state must outlive module_run_chain.
void tessdepth_init_const(TessdepthFiles* files, TessdepthFrames* frames, TessdepthParams* params,
                          ModuleStatus* status) {
  *files = TessdepthFiles{};
  *frames = TessdepthFrames{};
  *params = TessdepthParams{};
  *status = ModuleStatus{0, 0};
  // Has to follow the resets above, which would otherwise wipe the defaults, such as the prefix
  // covg.
  module_set_defaults(tessdepth_spec().params, module_records(params, files, status));
}

// Empties the frames, tiles, extras and grid before the shared exit step; the caller's grid
// pointer is null afterwards.
void tessdepth_exit(TessdepthFrames* frames, TessdepthParams* params, ModuleStatus* status,
                    skyweave::WcsPtr* grf) {
  *frames = TessdepthFrames{};
  params->tiles = TileSet{};
  params->extras = PipelineExtras{};
  grf->reset();
  module_finish_exit(tessdepth_spec(), status);
}

int tessdepth_main(int argc, char** argv) {
  module_print_banner(tessdepth_spec());
  TessdepthFiles files;
  TessdepthFrames frames;
  TessdepthParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessdepth_init_const(&files, &frames, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessdepth_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessdepth_parse_args(argc, argv, &params, &files, s); };
  // Each step feeds the next: the grid is needed for tiling, and the frames and tiles for
  // computing, so the order is fixed.
  steps.work = {
      [&](ModuleStatus* s) { grf = tessdepth_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tessdepth_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tessdepth_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) { tessdepth_compute_results(&params, &files, &frames, s, grf.get()); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessdepth_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessdepth_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
