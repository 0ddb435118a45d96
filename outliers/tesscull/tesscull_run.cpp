// tesscull's run chain, defaults and exit.
#include <cstring>

#include "outliers/tesscull/tesscull.h"
#include "support/module/module_steps.h"

namespace {

// Exact comparisons: "-n" and "-box" as whole arguments.
void scan_section_flags(int argc, char** argv, TesscullParams* p) {
  // Starts at 1 to pass over the program name. A flag is set wherever its word stands, even as the
  // value of another option.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0) p->namelist_flag = 1;
    if (std::strcmp(argv[i], "-box") == 0) p->box_section = 1;
  }
}

}  // namespace

void tesscull_init_const(TesscullFiles* files, TesscullFrames* frames, TesscullWorkNames* names,
                         TesscullParams* params, ModuleStatus* status) {
  *files = TesscullFiles{};
  *frames = TesscullFrames{};
  *names = TesscullWorkNames{};
  *params = TesscullParams{};
  *status = ModuleStatus{0, 0};
  // Comes after the resets above, which would otherwise wipe out the defaults from the parameter
  // rows.
  module_set_defaults(tesscull_spec().params, module_records(params, files, status));
}

void tesscull_exit(TesscullFrames* frames, TesscullParams* params, ModuleStatus* status,
                   skyweave::WcsPtr* grf) {
  *frames = TesscullFrames{};
  params->tiles = TileSet{};
  params->written.clear();
  grf->reset();
  // Comes last, once the run's frames, tiles and GRF are let go, and closes the run with the final
  // status.
  module_finish_exit(tesscull_spec(), status);
}

int tesscull_main(int argc, char** argv) {
  module_print_banner(tesscull_spec());
  TesscullFiles files;
  TesscullFrames frames;
  TesscullWorkNames names;
  TesscullParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) {
    // The scan must follow the reset, which would clear its flags, and precede the namelist step,
    // which picks its section by them.
    tesscull_init_const(&files, &frames, &names, &params, s);
    scan_section_flags(argc, argv, &params);
  };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesscull_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesscull_parse_args(argc, argv, &params, &files, s); };
  // The order is fixed by the data: the lists are checked against the frames, the tiling needs the
  // GRF, and the last step uses all of them. grf is captured by reference, so grf.get() is
  // evaluated when a step runs, after the first one has filled it.
  steps.work = {
      [&](ModuleStatus* s) { grf = tesscull_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tesscull_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesscull_get_flist(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesscull_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) {
        tesscull_compute_results(&params, &files, &frames, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesscull_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesscull_exit(&frames, &params, s, &grf); };
  // The steps refer to locals of this function, so the chain must finish before it returns.
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
