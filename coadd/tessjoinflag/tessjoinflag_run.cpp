// tessjoinflag's run chain, defaults and exit.
#include <cstdio>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoinflag/tessjoinflag.h"
#include "support/module/module_steps.h"

// Puts every record back to its empty state, so nothing in them needs to be set by the caller
// beforehand.
void tessjoinflag_init_const(TessjoinflagFiles* files, TessjoinflagParams* params,
                             TessjoinflagTiles* tiles, TessjoinflagNames* names,
                             ModuleStatus* status) {
  *files = TessjoinflagFiles{};
  *params = TessjoinflagParams{};
  *tiles = TessjoinflagTiles{};
  *names = TessjoinflagNames{};
  *status = ModuleStatus{0, 0};
  // This must follow the resets above, which would wipe out the defaults.
  module_set_defaults(tessjoinflag_spec().params, module_records(params, files, status));
}

void tessjoinflag_exit(TessjoinflagTiles* tiles, ModuleStatus* status, skyweave::WcsPtr* grf) {
  *tiles = TessjoinflagTiles{};
  // Frees the WCS here and leaves the caller's pointer null.
  grf->reset();
  module_finish_exit(tessjoinflag_spec(), status);
}

int tessjoinflag_main(int argc, char** argv) {
  module_print_banner(tessjoinflag_spec());
  // The steps below capture these records by reference, so they must live until module_run_chain
  // returns.
  TessjoinflagFiles files;
  TessjoinflagParams params;
  TessjoinflagTiles tiles;
  TessjoinflagNames names;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) {
    tessjoinflag_init_const(&files, &params, &tiles, &names, s);
  };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessjoinflag_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tessjoinflag_parse_args(argc, argv, &params, &files, s);
  };
  // The order matters: compute_results needs the WCS made by the first step and the tile list
  // filled by the second.
  steps.work = {
      [&](ModuleStatus* s) { grf = tessjoinflag_grf_read(&files, s); },
      [&](ModuleStatus* s) { tessjoinflag_read_geom(&params, &files, &tiles, s); },
      [&](ModuleStatus* s) {
        // grf.get() is evaluated when this step runs, not when the lambda is made, so it sees the
        // pointer that the first work step stored.
        tessjoinflag_compute_results(&params, &files, &tiles, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessjoinflag_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessjoinflag_exit(&tiles, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
