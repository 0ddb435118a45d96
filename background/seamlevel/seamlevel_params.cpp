// seamlevel's namelist and argument steps over its parameter rows
// (seamlevel_description.cpp), and the required-input check.
#include <cmath>
#include <cstdio>

#include "background/seamlevel/seamlevel.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void seamlvl_parse_namelist(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                            ModuleStatus* status) {
  module_read_namelist(seamlvl_spec(), module_records(params, files, status), argc, argv, status);
}

// Required on the command line: -n, or both -i and -d. Lists named only in
// the namelist satisfy nothing here.
void seamlvl_parse_args(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                        ModuleStatus* status) {
  auto complete = [](const ModuleArgs& args) {
    return args.seen("-n") || (args.seen("-i") && args.seen("-d"));
  };
  const ModuleSpec& spec = seamlvl_spec();
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  if (status->code != 0) return;
  // A negative weight takes from the diagonal and can leave the normal
  // matrix singular or indefinite; a weight that is no number poisons it.
  if (!(params->weight >= 0.0) || std::isinf(params->weight)) {
    std::printf("parse_args: command line syntax error\n");
    std::printf("WEIGHT = %g must be a finite number of 0 or more.\n", params->weight);
    seamlvl_usage();
    status->code = module_code(spec.args_function, spec.syntax_message);
  }
}
