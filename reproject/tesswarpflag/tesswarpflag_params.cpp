// tesswarpflag's namelist and argument steps over its parameter rows
// (tesswarpflag_description.cpp), and its required-input check.
#include "reproject/common/twin_params.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/module/module_steps.h"

// Shares its parameter rows and record set with the argument step below: both bind opts,
// opts->grid, files and status, so a value from the namelist and one from the command line land in
// the same fields.
void tesswarpflag_parse_namelist(int argc, char** argv, TesswarpflagOptions* opts, TwinFiles* files,
                                 ModuleStatus* status) {
  module_read_namelist(tesswarpflag_spec(), module_records(opts, &opts->grid, files, status), argc,
                       argv, status);
}

void tesswarpflag_parse_args(int argc, char** argv, TesswarpflagOptions* opts, TwinFiles* files,
                             ModuleStatus* status) {
  // twin_command_line_complete goes to this step only, so an incomplete set of required inputs is
  // reported as a PARSE_ARGS failure.
  module_parse_args(tesswarpflag_spec(), module_records(opts, &opts->grid, files, status), argc,
                    argv, twin_command_line_complete, status);
}
