// tessveto's run chain, defaults and exit.
#include <cstdio>

#include "outliers/tessveto/tessveto.h"
#include "support/module/module_steps.h"

// Runs the module from banner to exit code: tessveto_main keeps all records as locals, wraps each
// stage in a lambda that refers to them, and passes the set to module_run_chain.
void tessveto_init_const(TessvetoParams* params, TessvetoFiles* files, TessvetoLists* lists,
                         ModuleStatus* status) {
  *params = TessvetoParams{};
  *files = TessvetoFiles{};
  *lists = TessvetoLists{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tessveto_spec().params, module_records(params, files, status));
  // Set after module_set_defaults, so 1.5 stands whatever the defaults table puts there.
  params->coverage_thresh = 1.5;
}

void tessveto_exit(TessvetoLists* lists, ModuleStatus* status) {
  *lists = TessvetoLists{};
  module_finish_exit(tessveto_spec(), status);
}

int tessveto_main(int argc, char** argv) {
  module_print_banner(tessveto_spec());
  TessvetoParams params;
  TessvetoFiles files;
  TessvetoLists lists;
  TessvetoWork work;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessveto_init_const(&params, &files, &lists, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessveto_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessveto_parse_args(argc, argv, &params, &files, s); };
  // The lists go through get_flist before compute_results works with them, so keep this order.
  steps.work = {
      [&](ModuleStatus* s) { tessveto_get_flist(&params, &files, &lists, s); },
      [&](ModuleStatus* s) { tessveto_compute_results(&params, &files, &lists, &work, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessveto_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessveto_exit(&lists, s); };
  // The lambdas hold references to the locals above, so steps is usable only while this function
  // runs.
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
