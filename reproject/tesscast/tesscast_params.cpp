// tesscast's namelist and argument steps over its parameter rows
// (tesscast_description.cpp), and its required-input check.
#include "reproject/common/twin_params.h"
#include "reproject/tesscast/tesscast.h"
#include "support/module/module_steps.h"

void tesscast_parse_namelist(int argc, char** argv, TesscastOptions* opts, TwinFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tesscast_spec(), module_records(opts, &opts->grid, files, status), argc,
                       argv, status);
}

// The command line must give -n, or -i and -fi; the moving-object RA and
// Dec come both or neither (namelist and options together).
void tesscast_parse_args(int argc, char** argv, TesscastOptions* opts, TwinFiles* files,
                         ModuleStatus* status) {
  auto complete = [&](const ModuleArgs& args) {
    return twin_command_line_complete(args) && opts->ra_given == opts->dec_given;
  };
  module_parse_args(tesscast_spec(), module_records(opts, &opts->grid, files, status), argc, argv,
                    complete, status);
}
