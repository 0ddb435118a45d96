// tesssum's run chain, defaults and exit.
#include <cstdio>

#include "coadd/tesssum/tesssum.h"
#include "support/module/module_steps.h"

// Puts the run's state back to empty values. The table defaults must come after the resets, which
// would wipe them.
void tesssum_init_const(TesssumFiles* files, TesssumFrames* frames, TesssumTileNames* names,
                        TesssumParams* params, ModuleStatus* status) {
  *files = TesssumFiles{};
  *frames = TesssumFrames{};
  *names = TesssumTileNames{};
  *params = TesssumParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesssum_spec().params, module_records(params, files, status));
}

// Drops the frames, tile set, integration times, extras and GRF before the module's closing step,
// which still needs the status.
void tesssum_exit(TesssumFrames* frames, TesssumParams* params, ModuleStatus* status,
                  skyweave::WcsPtr* grf) {
  *frames = TesssumFrames{};
  params->tiles = TileSet{};
  params->integ_time.clear();
  params->extras = PipelineExtras{};
  grf->reset();
  module_finish_exit(tesssum_spec(), status);
}

// The steps capture these locals by reference, so the chain must finish before this function
// returns.
int tesssum_main(int argc, char** argv) {
  module_print_banner(tesssum_spec());
  TesssumFiles files;
  TesssumFrames frames;
  TesssumTileNames names;
  TesssumParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesssum_init_const(&files, &frames, &names, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesssum_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesssum_parse_args(argc, argv, &params, &files, s); };
  // Order matters: the GRF is read before the tiles are laid out on it, and co-adding comes last.
  // grf.get() stands inside the lambdas so that it is evaluated when the step runs; taken earlier
  // it would be null.
  steps.work = {
      [&](ModuleStatus* s) { tesssum_get_flist(&params, &files, &frames, &names, s); },
      [&](ModuleStatus* s) { grf = tesssum_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tesssum_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesssum_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) {
        tesssum_compute_results(&params, &files, &frames, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesssum_error_handler(s); };
  // Takes the address of the owning pointer, so that the exit step can release the GRF.
  steps.exit_step = [&](ModuleStatus* s) { tesssum_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
