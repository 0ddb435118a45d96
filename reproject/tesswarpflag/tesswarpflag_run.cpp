// tesswarpflag's run chain, defaults, front steps and exit.
#include <cstdio>

#include "reproject/common/twin_front.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/module/module_steps.h"

// Assigns fresh values to all five structures before the defaults go in, so nothing a caller left
// in them reaches the run.
void tesswarpflag_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                             TesswarpflagOptions* opts, ModuleStatus* status) {
  *files = TwinFiles{};
  *lists = TwinLists{};
  *frame = TwinFrame{};
  *opts = TesswarpflagOptions{};
  *status = ModuleStatus{0, 0};
  // Must follow the assignments above: the records point into these same structures, and a later
  // reset would wipe the defaults.
  module_set_defaults(tesswarpflag_spec().params, module_records(opts, &opts->grid, files, status));
}

void tesswarpflag_get_flist(TesswarpflagOptions* opts, TwinFiles* files, TwinLists* lists,
                            TwinFrame* frame, ModuleStatus* status) {
  // bcd_given tells the list step whether pointing images came with the masks; single_file is
  // passed by address, so the step can record which form the input took.
  twin_flag_lists(tesswarpflag_spec(), files, opts->bcd_given, &opts->single_file, lists, frame,
                  status);
}

void tesswarpflag_grf_update(TesswarpflagOptions* opts, TwinFiles* files, ModuleStatus* status,
                             skyweave::WcsPtr* grf) {
  twin_grf_update(Twin::kTesswarpflag, files, &opts->grid, status, grf);
}

void tesswarpflag_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status) {
  *lists = TwinLists{};
  // The compute step only borrows this WCS through grf.get(), so it is released here, after the
  // work.
  grf->reset();
  module_finish_exit(tesswarpflag_spec(), status);
}

int tesswarpflag_main(int argc, char** argv) {
  module_print_banner(tesswarpflag_spec());
  TwinFiles files;
  TwinLists lists;
  TwinFrame frame;
  TesswarpflagOptions opts;
  ModuleStatus status;
  // The step lambdas below capture these locals by reference, so they have to outlive
  // module_run_chain.
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesswarpflag_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesswarpflag_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesswarpflag_parse_args(argc, argv, &opts, &files, s);
  };
  // Order matters: the mask lists and the grid's WCS must exist before the projection uses both.
  steps.work = {
      [&](ModuleStatus* s) { tesswarpflag_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tesswarpflag_grf_update(&opts, &files, s, &grf); },
      [&](ModuleStatus* s) {
        // grf.get() is evaluated when the step runs, not when the lambda is built, so it sees the
        // pointer that the grid step stored.
        tesswarpflag_compute_results(&opts, &files, &lists, &frame, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesswarpflag_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesswarpflag_exit(&lists, &grf, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
