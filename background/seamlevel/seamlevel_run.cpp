// seamlevel's run chain, defaults and exit.
#include <cstdio>

#include "background/seamlevel/seamlevel.h"
#include "support/module/module_steps.h"

// Resets the run's state in place. The defaults are written into the params and files records, so
// they must come after those are cleared or the clearing would wipe them out.
void seamlvl_init_const(SeamlvlFiles* files, SeamlvlLists* lists, SeamlvlCurrent* current,
                        SeamlvlParams* params, ModuleStatus* status) {
  *files = SeamlvlFiles{};
  *lists = SeamlvlLists{};
  *current = SeamlvlCurrent{};
  *params = SeamlvlParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(seamlvl_spec().params, module_records(params, files, status));
}

// Assigning fresh values releases what the lists and the per-image vectors held; the status is
// kept for the closing step.
void seamlvl_exit(SeamlvlLists* lists, SeamlvlParams* params, ModuleStatus* status) {
  *lists = SeamlvlLists{};
  *params = SeamlvlParams{};
  module_finish_exit(seamlvl_spec(), status);
}

int seamlvl_main(int argc, char** argv) {
  module_print_banner(seamlvl_spec());
  SeamlvlFiles files;
  SeamlvlLists lists;
  SeamlvlCurrent current;
  SeamlvlParams params;
  ModuleStatus status;
  ModuleSteps steps;
  // The steps capture this function's locals by reference, so the chain has to run before it
  // returns.
  steps.init = [&](ModuleStatus* s) { seamlvl_init_const(&files, &lists, &current, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    seamlvl_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { seamlvl_parse_args(argc, argv, &params, &files, s); };
  // The order matters: the lists give the image count that sizes the geometry, and the solution
  // needs both.
  steps.work = {
      [&](ModuleStatus* s) { seamlvl_get_flist(&params, &files, &lists, s); },
      [&](ModuleStatus* s) { seamlvl_read_geom(&params, &files, &lists, s); },
      [&](ModuleStatus* s) { seamlvl_compute_results(&params, &files, &lists, &current, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { seamlvl_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { seamlvl_exit(&lists, &params, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
