// tesscarve's namelist and argument steps over its parameter rows
// (tesscarve_description.cpp), and its two required-input checks.
#include <cstdio>

#include "reproject/tesscarve/tesscarve.h"
#include "support/module/module_args.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void tesscarve_parse_namelist(int argc, char** argv, TesscarveOptions* opts, TesscarveFiles* files,
                              TesscarveImage* image, ModuleStatus* status) {
  module_read_namelist(tesscarve_spec(), module_records(opts, files, image, status), argc, argv,
                       status);
}

// The command line must name a namelist or a table; then the table's name
// must be known from one of them.
void tesscarve_parse_args(int argc, char** argv, TesscarveOptions* opts, TesscarveFiles* files,
                          TesscarveImage* image, ModuleStatus* status) {
  const ModuleSpec& spec = tesscarve_spec();
  const int incomplete = module_code(spec.args_function, spec.required_message);
  auto complete = [](const ModuleArgs& args) { return args.seen("-n") || args.seen("-f"); };
  module_parse_args(spec, module_records(opts, files, image, status), argc, argv, complete, status);
  if (status->code == incomplete) return;
  if (files->grf_in[0] == '\0') {
    std::printf("Error in Namelist Parameters; required input not complete.\n\n");
    tesscarve_usage();
    status->code = incomplete;
    return;
  }
  opts->image_mode = image->input[0] != '\0' ? 1 : 0;
}
