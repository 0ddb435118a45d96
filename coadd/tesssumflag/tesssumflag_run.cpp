// tesssumflag's run chain, defaults and exit.
#include <cstdio>

#include "coadd/tesssumflag/tesssumflag.h"
#include "support/module/module_steps.h"

// Drives the module from its command line to its exit code. The main function owns all state and
// wraps each step in a closure that refers to it, then hands the set to module_run_chain. The work
// steps depend on their order: the first fills grf, which the tile geometry and the computation
// read, and the input geometry is read before both. The exit step drops the large data, while
// status outlives it to supply the exit code.
void tesssumflag_init_const(TesssumflagFiles* files, TesssumflagFrames* frames,
                            TesssumflagParams* params, ModuleStatus* status) {
  *files = TesssumflagFiles{};
  *frames = TesssumflagFrames{};
  *params = TesssumflagParams{};
  *status = ModuleStatus{0, 0};
  // Must follow the assignments above: it fills in defaults through records that point into these
  // structs, and a later reset would wipe them.
  module_set_defaults(tesssumflag_spec().params, module_records(params, files, status));
}

void tesssumflag_exit(TesssumflagFrames* frames, TesssumflagParams* params, ModuleStatus* status,
                      skyweave::WcsPtr* grf) {
  *frames = TesssumflagFrames{};
  params->tiles = TileSet{};
  params->plane_bits.clear();
  grf->reset();
  module_finish_exit(tesssumflag_spec(), status);
}

int tesssumflag_main(int argc, char** argv) {
  module_print_banner(tesssumflag_spec());
  TesssumflagFiles files;
  TesssumflagFrames frames;
  TesssumflagNames names;
  TesssumflagParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesssumflag_init_const(&files, &frames, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesssumflag_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesssumflag_parse_args(argc, argv, &params, &files, s);
  };
  steps.work = {
      [&](ModuleStatus* s) { grf = tesssumflag_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tesssumflag_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesssumflag_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) {
        tesssumflag_compute_results(&params, &files, &frames, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesssumflag_error_handler(s); };
  // Takes the address of grf, unlike the work steps, because it resets the owning pointer itself.
  steps.exit_step = [&](ModuleStatus* s) { tesssumflag_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
