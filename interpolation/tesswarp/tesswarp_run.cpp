// tesswarp's run chain, defaults and exit.
#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_steps.h"

// Sets up tesswarp's records, hands the run's steps to the shared module chain and clears the
// records at the end. tesswarp_main owns the records and its lambdas capture them by reference, so
// the steps pass their results on through the same options, lists and status. The work steps are
// listed in the order they depend on: input names, output check, GRF table, then the frames.
void tesswarp_init_const(TesswarpFiles* files, TesswarpLists* lists, TesswarpFrameNames* frame,
                         TesswarpOptions* opts, ModuleStatus* status) {
  *files = TesswarpFiles{};
  *lists = TesswarpLists{};
  *frame = TesswarpFrameNames{};
  *opts = TesswarpOptions{};
  *status = ModuleStatus{0, 0};
  // The defaults go in after the resets above, which would otherwise wipe them.
  module_set_defaults(tesswarp_spec().params, module_records(opts, files, status));
  // With -1 tesswarp_read_data reads an image alone, without uncertainty or masks.
  opts->frame_index = -1;
}

void tesswarp_exit(TesswarpLists* lists, TesswarpOptions* opts, ModuleStatus* status,
                   skyweave::WcsPtr* grf) {
  *lists = TesswarpLists{};
  opts->bmask.clear();
  opts->dmask.clear();
  opts->pmask.clear();
  opts->crval1_per_frame.clear();
  grf->reset();
  module_finish_exit(tesswarp_spec(), status);
}

int tesswarp_main(int argc, char** argv) {
  module_print_banner(tesswarp_spec());
  TesswarpFiles files;
  TesswarpLists lists;
  TesswarpFrameNames frame;
  TesswarpOptions opts;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesswarp_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesswarp_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesswarp_parse_args(argc, argv, &opts, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tesswarp_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tesswarp_check_outputs(&opts, &files, &lists, s); },
      [&](ModuleStatus* s) {
        // Without a named table grf stays null, and tesswarp_geom_trans makes the grid from the
        // frame itself.
        if (opts.grf_named) tesswarp_grf_update(&opts, &files, &lists, s, &grf);
      },
      [&](ModuleStatus* s) {
        // The pointer is only lent; grf keeps the record until the exit step resets it.
        tesswarp_compute_results(&opts, &files, &lists, &frame, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesswarp_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesswarp_exit(&lists, &opts, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
