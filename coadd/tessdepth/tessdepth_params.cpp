// tessdepth's namelist and argument steps over its parameter rows
// (tessdepth_description.cpp).
#include "coadd/tessdepth/tessdepth.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

// Fills the parameters, file names and status from the namelist and from the command line, with
// both steps using the same rows and records.
void tessdepth_parse_namelist(int argc, char** argv, TessdepthParams* params, TessdepthFiles* files,
                              ModuleStatus* status) {
  module_read_namelist(tessdepth_spec(), module_records(params, files, status), argc, argv, status);
}

void tessdepth_parse_args(int argc, char** argv, TessdepthParams* params, TessdepthFiles* files,
                          ModuleStatus* status) {
  // A namelist alone is enough; otherwise all three files are needed, so -f and -g without -to are
  // incomplete. Tile sizes are not asked for here.
  auto complete = [&](const ModuleArgs& a) {
    return a.seen("-n") || (a.seen("-f") && a.seen("-g") && a.seen("-to"));
  };
  module_parse_args(tessdepth_spec(), module_records(params, files, status), argc, argv, complete,
                    status);
}
