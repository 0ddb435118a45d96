// seamlevel's namelist and argument steps over its parameter rows
// (seamlevel_description.cpp), and the required-input check.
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
  module_parse_args(seamlvl_spec(), module_records(params, files, status), argc, argv, complete,
                    status);
}
