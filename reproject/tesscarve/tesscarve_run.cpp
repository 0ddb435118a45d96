// tesscarve's run chain, defaults and exit.
#include <cstdio>

#include "reproject/tesscarve/tesscarve.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

// Resets every record before the parameter defaults go in; the other way round the reset would
// wipe them. Values from an earlier run in the same process do not carry over.
void tesscarve_init_const(TesscarveFiles* files, TesscarveImage* image, TesscarveColumns* cols,
                          TesscarveOptions* opts, ModuleStatus* status) {
  *files = TesscarveFiles{};
  *image = TesscarveImage{};
  *cols = TesscarveColumns{};
  *opts = TesscarveOptions{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesscarve_spec().params, module_records(opts, files, image, status));
}

// Empties what the run has collected, then leaves the closing work to the shared exit step, which
// gets just the program's description and the status.
void tesscarve_exit(TesscarveOptions* opts, TesscarveKeywords* keys, TesscarveColumnList* columns,
                    ModuleStatus* status) {
  opts->a.clear();
  opts->b.clear();
  opts->ap.clear();
  opts->bp.clear();
  keys->clear();
  columns->clear();
  module_finish_exit(tesscarve_spec(), status);
}

// Builds the steps as lambdas over this function's locals and runs them in one call. They capture
// by reference, which holds because the chain ends before the locals do.
int tesscarve_main(int argc, char** argv) {
  module_print_banner(tesscarve_spec());
  TesscarveFiles files;
  TesscarveImage image;
  TesscarveColumns cols;
  TesscarveOptions opts;
  TesscarveKeywords keys;
  TesscarveColumnList columns;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesscarve_init_const(&files, &image, &cols, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesscarve_parse_namelist(argc, argv, &opts, &files, &image, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesscarve_parse_args(argc, argv, &opts, &files, &image, s);
  };
  // The table comes first: it fills the columns, keywords and cells that the computing step takes.
  steps.work = {
      [&](ModuleStatus* s) { tesscarve_read_grfs(&opts, &files, s, &cols, &keys, &columns); },
      [&](ModuleStatus* s) {
        tesscarve_compute_results(&opts, &files, &cols, &keys, &columns, &image, s);
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesscarve_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesscarve_exit(&opts, &keys, &columns, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
