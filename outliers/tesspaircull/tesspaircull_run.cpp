// tesspaircull's run chain, defaults and exit.
#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_steps.h"

// Puts the structs back to their empty state, so a repeated call starts from the same point as the
// first.
void tesspaircull_init_const(TesspaircullFiles* files, TesspaircullImages* images,
                             TesspaircullParams* params, ModuleStatus* status) {
  *files = TesspaircullFiles{};
  *images = TesspaircullImages{};
  *params = TesspaircullParams{};
  *status = ModuleStatus{0, 0};
  // Must follow the resets above, which would otherwise wipe the row defaults such as the
  // "dualoutlier" prefix and the NaN that means no fraction limit.
  module_set_defaults(tesspaircull_spec().params, module_records(params, files, status));
}

// Drops the images, the tiles and the grid before the kit's closing step, which still needs the
// status.
void tesspaircull_exit(TesspaircullImages* images, TesspaircullParams* params, ModuleStatus* status,
                       skyweave::WcsPtr* grf) {
  *images = TesspaircullImages{};
  params->tiles = TileSet{};
  grf->reset();
  module_finish_exit(tesspaircull_spec(), status);
}

int tesspaircull_main(int argc, char** argv) {
  module_print_banner(tesspaircull_spec());
  // The step lambdas capture these locals by reference, so they have to live until
  // module_run_chain returns.
  TesspaircullFiles files;
  TesspaircullImages images;
  TesspaircullParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesspaircull_init_const(&files, &images, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesspaircull_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesspaircull_parse_args(argc, argv, &params, &files, s);
  };
  // The order carries data: the list check needs the images from the geometry step, and the tiling
  // needs the grid read first. grf.get() is evaluated when the step runs, so it sees the pointer
  // the first step stored.
  steps.work = {
      [&](ModuleStatus* s) { grf = tesspaircull_grf_read(&files, s); },
      [&](ModuleStatus* s) { tesspaircull_read_geom(&files, &images, s); },
      [&](ModuleStatus* s) { tesspaircull_get_flist(&files, &images, s); },
      [&](ModuleStatus* s) { tesspaircull_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) { tesspaircull_compute_results(&params, &images, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesspaircull_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesspaircull_exit(&images, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
