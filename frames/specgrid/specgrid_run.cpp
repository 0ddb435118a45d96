// specgrid's run chain, defaults and exit.
#include "frames/specgrid/specgrid.h"
#include "support/module/module_steps.h"

void specgrid_init_const(SpecgridFiles* files, SpecgridOptions* opts, SpecgridLists* lists,
                         ModuleStatus* status) {
  *files = SpecgridFiles{};
  *opts = SpecgridOptions{};
  *lists = SpecgridLists{};
  *status = ModuleStatus{0, 0};
  // Must follow the resets above, which would otherwise wipe the defaults, such as the "GRF"
  // output prefix.
  module_set_defaults(specgrid_spec().params, module_records(files, opts, status));
}

// Empties the name lists and the position vectors of both sets, then hands over to the kit's exit
// step. The other result fields keep their values.
void specgrid_exit(SpecgridLists* lists, SpecgridResults* results, ModuleStatus* status) {
  *lists = SpecgridLists{};
  results->off.ra = {};
  results->off.colat = {};
  results->on.ra = {};
  results->on.colat = {};
  module_finish_exit(specgrid_spec(), status);
}

int specgrid_main(int argc, char** argv) {
  module_print_banner(specgrid_spec());
  SpecgridFiles files;
  SpecgridOptions opts;
  SpecgridLists lists;
  SpecgridResults results;
  ModuleStatus status;
  // The steps capture the locals above by reference, so those must live until module_run_chain
  // returns. Nothing runs while the steps are being assigned.
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { specgrid_init_const(&files, &opts, &lists, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    specgrid_parse_namelist(argc, argv, &files, &opts, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { specgrid_parse_args(argc, argv, &files, &opts, s); };
  // The order matters: the first step fills the lists that the second one computes from.
  steps.work = {
      [&](ModuleStatus* s) { specgrid_get_flist(&files, &lists, s); },
      [&](ModuleStatus* s) { specgrid_compute_results(&files, &opts, &lists, &results, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { specgrid_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { specgrid_exit(&lists, &results, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
