// tessback's run chain, defaults and exit.
#include <cstdio>

#include "reproject/tessback/tessback.h"
#include "support/module/module_steps.h"

// Supplies tessback's steps to the shared module chain and turns the final status into the process
// exit code. tessback_main owns the state structs on its stack and the step lambdas capture them
// by reference, so they have to outlive module_run_chain. The init step resets that state before
// the parameter table's defaults go in, and the exit step empties the lists and masks before the
// closing call.
void tessback_init_const(TessbackFiles* files, TessbackLists* lists, TessbackFrame* frame,
                         TessbackOptions* opts, ModuleStatus* status) {
  *files = TessbackFiles{};
  *lists = TessbackLists{};
  *frame = TessbackFrame{};
  *opts = TessbackOptions{};
  *status = ModuleStatus{0, 0};
  // Must follow the resets above, which would otherwise wipe the table's defaults.
  module_set_defaults(tessback_spec().params, module_records(opts, files, status));
}

void tessback_exit(TessbackLists* lists, TessbackOptions* opts, ModuleStatus* status) {
  *lists = TessbackLists{};
  opts->bmask.clear();
  opts->dmask.clear();
  opts->pmask.clear();
  opts->rmask.clear();
  opts->gain.clear();
  module_finish_exit(tessback_spec(), status);
}

int tessback_main(int argc, char** argv) {
  module_print_banner(tessback_spec());
  TessbackFiles files;
  TessbackLists lists;
  TessbackFrame frame;
  TessbackOptions opts;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessback_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessback_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessback_parse_args(argc, argv, &opts, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tessback_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tessback_compute_results(&opts, &files, &lists, &frame, s); },
  };
  // Takes the chain's status alone, so it cannot reach the lists or options.
  steps.error_handler = [&](ModuleStatus* s) { tessback_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessback_exit(&lists, &opts, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
