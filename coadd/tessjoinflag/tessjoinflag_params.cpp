// tessjoinflag's namelist and argument steps over its parameter rows
// (tessjoinflag_description.cpp).
#include <cstdio>

#include "coadd/tessjoinflag/tessjoinflag.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void tessjoinflag_parse_namelist(int argc, char** argv, TessjoinflagParams* params,
                                 TessjoinflagFiles* files, ModuleStatus* status) {
  module_read_namelist(tessjoinflag_spec(), module_records(params, files, status), argc, argv,
                       status);
}

// With -n nothing is required on the command line; without it -f, -g and
// -o must all be there.
void tessjoinflag_parse_args(int argc, char** argv, TessjoinflagParams* params,
                             TessjoinflagFiles* files, ModuleStatus* status) {
  auto complete = [](const ModuleArgs& a) {
    return a.seen("-n") || (a.seen("-f") && a.seen("-g") && a.seen("-o"));
  };
  module_parse_args(tessjoinflag_spec(), module_records(params, files, status), argc, argv,
                    complete, status);
}
