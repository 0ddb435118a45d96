// tessshape's run chain, defaults and exit.
#include "frames/tessshape/tessshape.h"
#include "support/module/module_steps.h"

// Sets the records to their defaults, runs the steps as a chain and releases what they built. The
// records live in tessshape_main and the steps share them by reference, with one status carrying
// failure from step to step.
void tessshape_init_const(TessshapeFiles* files, TessshapeLists* lists, TessshapeOptions* opts,
                          ModuleStatus* status) {
  *files = TessshapeFiles{};
  *lists = TessshapeLists{};
  *opts = TessshapeOptions{};
  *status = ModuleStatus{0, 0};
  // Must come after the records are cleared, or the non-zero defaults, such as the ratios of 1.0
  // and the prefix "geom", would be wiped.
  module_set_defaults(tessshape_spec().params, module_records(opts, files, status));
}

void tessshape_exit(TessshapeLists* lists, TessshapeOptions* opts, ModuleStatus* status,
                    skyweave::WcsPtr* grf) {
  *lists = TessshapeLists{};
  opts->tiles = TileSet{};
  grf->reset();
  module_finish_exit(tessshape_spec(), status);
}

int tessshape_main(int argc, char** argv) {
  module_print_banner(tessshape_spec());
  TessshapeFiles files;
  TessshapeLists lists;
  TessshapeOptions opts;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessshape_init_const(&files, &lists, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessshape_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessshape_parse_args(argc, argv, &opts, &files, s); };
  // The order matters: the name check needs the list flags, and the last step needs the grid.
  // grf.get() is evaluated when that step runs, after the GRF step has filled grf.
  steps.work = {
      [&](ModuleStatus* s) { tessshape_get_flist(&opts, &files, &lists, s); },
      [&](ModuleStatus* s) { tessshape_check_outputs(&opts, &files, s); },
      [&](ModuleStatus* s) { tessshape_grf_update(&opts, &files, s, &grf); },
      [&](ModuleStatus* s) { tessshape_compute_results(&opts, &files, &lists, s, grf.get()); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessshape_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessshape_exit(&lists, &opts, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
