// tesscast's run chain, defaults, front steps and exit.
#include <cstdio>

#include "reproject/common/twin_front.h"
#include "reproject/tesscast/tesscast.h"
#include "support/module/module_steps.h"

void tesscast_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                         TesscastOptions* opts, ModuleStatus* status) {
  *files = TwinFiles{};
  *lists = TwinLists{};
  *frame = TwinFrame{};
  *opts = TesscastOptions{};
  *status = ModuleStatus{0, 0};
  // The defaults go in last: the assignments above would wipe them if they came later.
  module_set_defaults(tesscast_spec().params, module_records(opts, &opts->grid, files, status));
}

void tesscast_get_flist(TesscastOptions*, TwinFiles* files, TwinLists* lists, TwinFrame*,
                        ModuleStatus* status) {
  twin_cast_list(tesscast_spec(), files, lists, status);
}

void tesscast_grf_update(TesscastOptions* opts, TwinFiles* files, ModuleStatus* status,
                         skyweave::WcsPtr* grf) {
  twin_grf_update(Twin::kTesscast, files, &opts->grid, status, grf);
}

void tesscast_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status) {
  *lists = TwinLists{};
  // A run that stopped before the grid was read has an empty pointer here, and resetting that does
  // nothing.
  grf->reset();
  module_finish_exit(tesscast_spec(), status);
}

int tesscast_main(int argc, char** argv) {
  module_print_banner(tesscast_spec());
  TwinFiles files;
  TwinLists lists;
  TwinFrame frame;
  TesscastOptions opts;
  ModuleStatus status;
  // The steps below capture these objects by reference and pass results to each other through
  // them, so they must live until module_run_chain has returned.
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesscast_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesscast_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesscast_parse_args(argc, argv, &opts, &files, s); };
  // The order matters: the list and the grid must be in place before the frames are projected.
  // grf.get() is called when the third step runs, not when the lambda is built, so it sees the
  // pointer the second step has set.
  steps.work = {
      [&](ModuleStatus* s) { tesscast_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tesscast_grf_update(&opts, &files, s, &grf); },
      [&](ModuleStatus* s) {
        tesscast_compute_results(&opts, &files, &lists, &frame, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesscast_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesscast_exit(&lists, &grf, s); };
  // Up to here the steps have only been stored; the status they all work on also supplies the exit
  // code below.
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
