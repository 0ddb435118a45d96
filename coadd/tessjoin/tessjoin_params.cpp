// tessjoin's namelist and argument steps over its parameter rows
// (tessjoin_description.cpp).
#include <cstdio>

#include "coadd/tessjoin/tessjoin.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void tessjoin_parse_namelist(int argc, char** argv, TessjoinParams* params, TessjoinFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tessjoin_spec(), module_records(params, files, status), argc, argv, status);
}

// With -n nothing is required on the command line; without it -f, -g and
// -o must all be there. A coverage list named empty names no list.
void tessjoin_parse_args(int argc, char** argv, TessjoinParams* params, TessjoinFiles* files,
                         ModuleStatus* status) {
  auto complete = [](const ModuleArgs& a) {
    return a.seen("-n") || (a.seen("-f") && a.seen("-g") && a.seen("-o"));
  };
  module_parse_args(tessjoin_spec(), module_records(params, files, status), argc, argv, complete,
                    status);
  if (files->covg_in[0] == '\0') params->coverage_list = 0;
}
