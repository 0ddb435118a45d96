// tessshape's namelist and argument steps over its parameter rows
// (tessshape_description.cpp), and the required-input check.
#include "frames/tessshape/tessshape.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

// Fills the option and file-name records from the namelist and from the command line, by handing
// the kit this module's spec and pointers to its records.
void tessshape_parse_namelist(int argc, char** argv, TessshapeOptions* opts, TessshapeFiles* files,
                              ModuleStatus* status) {
  module_read_namelist(tessshape_spec(), module_records(opts, files, status), argc, argv, status);
}

void tessshape_parse_args(int argc, char** argv, TessshapeOptions* opts, TessshapeFiles* files,
                          ModuleStatus* status) {
  auto complete = [files](const ModuleArgs& args) {
    // A namelist alone is not enough: -n with image_list still empty counts as incomplete, and so
    // does -i without -f when there is no -n.
    const bool named = (args.seen("-i") && args.seen("-f")) || args.seen("-n");
    return named && files->image_list[0] != '\0';
  };
  module_parse_args(tessshape_spec(), module_records(opts, files, status), argc, argv, complete,
                    status);
}
