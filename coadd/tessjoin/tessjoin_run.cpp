// tessjoin's run chain, defaults and exit.
#include <cstdio>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoin/tessjoin.h"
#include "support/module/module_steps.h"

// Wires the named steps into the kit's run chain. The steps share records that live in
// tessjoin_main and are captured by reference: parsed names and parameters feed the GRF, tile and
// coverage-list readers, whose results the joining step consumes. The exit step empties the tile
// record and releases the GRF.
void tessjoin_init_const(TessjoinFiles* files, TessjoinParams* params, TessjoinTiles* tiles,
                         TessjoinNames* names, ModuleStatus* status) {
  *files = TessjoinFiles{};
  *params = TessjoinParams{};
  *tiles = TessjoinTiles{};
  *names = TessjoinNames{};
  *status = ModuleStatus{0, 0};
  // Defaults must follow the resets above, which would otherwise wipe them.
  module_set_defaults(tessjoin_spec().params, module_records(params, files, status));
}

void tessjoin_exit(TessjoinTiles* tiles, ModuleStatus* status, skyweave::WcsPtr* grf) {
  *tiles = TessjoinTiles{};
  grf->reset();
  module_finish_exit(tessjoin_spec(), status);
}

int tessjoin_main(int argc, char** argv) {
  module_print_banner(tessjoin_spec());
  TessjoinFiles files;
  TessjoinParams params;
  TessjoinTiles tiles;
  TessjoinNames names;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessjoin_init_const(&files, &params, &tiles, &names, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessjoin_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessjoin_parse_args(argc, argv, &params, &files, s); };
  // Tiles come before the coverage list, which is skipped when the first tile is itself coverage
  // and must otherwise match the tile count.
  steps.work = {
      [&](ModuleStatus* s) { grf = tessjoin_grf_read(&files, s); },
      [&](ModuleStatus* s) { tessjoin_read_geom(&params, &files, &tiles, s); },
      [&](ModuleStatus* s) { tessjoin_get_flist(&params, &files, &tiles, s); },
      [&](ModuleStatus* s) {
        // grf.get() is evaluated when this step runs, so it sees the pointer stored by the first
        // work step.
        tessjoin_compute_results(&params, &files, &tiles, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessjoin_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessjoin_exit(&tiles, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
