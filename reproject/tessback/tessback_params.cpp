// tessback's namelist and argument steps over its parameter rows
// (tessback_description.cpp), and the required-input check.
#include <cstdio>

#include "reproject/tessback/tessback.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

bool named(const char* slot) { return slot[0] != '\0'; }

}  // namespace

void tessback_parse_namelist(int argc, char** argv, TessbackOptions* opts, TessbackFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tessback_spec(), module_records(opts, files, status), argc, argv, status);
}

// Required, from the namelist or the options: the image, regridded-frame,
// coverage and RMASK lists and the RMASK template; the two uncertainty
// lists come both or neither.
void tessback_parse_args(int argc, char** argv, TessbackOptions* opts, TessbackFiles* files,
                         ModuleStatus* status) {
  auto complete = [&](const ModuleArgs&) {
    return named(files->images) && named(files->regridded) && named(files->coverages) &&
           named(files->rmask) && opts->rmask_given != 0 &&
           named(files->uncs) == named(files->regridded_uncs);
  };
  module_parse_args(tessback_spec(), module_records(opts, files, status), argc, argv, complete,
                    status);
}
