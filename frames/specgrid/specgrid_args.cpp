// specgrid's namelist and argument steps over its parameter rows
// (specgrid_description.cpp), and the required-input check.
#include "frames/specgrid/specgrid.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void specgrid_parse_namelist(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                             ModuleStatus* status) {
  // module_records hands over the caller's own records, so values read here are still in files and
  // opts when the argument step runs on them.
  module_read_namelist(specgrid_spec(), module_records(files, opts, status), argc, argv, status);
}

void specgrid_parse_args(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                         ModuleStatus* status) {
  // One list is enough: -iof with a name gives an off-source run. -n also counts as naming the
  // input, but fails while both list names are empty.
  auto complete = [files](const ModuleArgs& args) {
    const bool named = args.seen("-ion") || args.seen("-iof") || args.seen("-n");
    return named && (files->on_list[0] != '\0' || files->off_list[0] != '\0');
  };
  module_parse_args(specgrid_spec(), module_records(files, opts, status), argc, argv, complete,
                    status);
}
