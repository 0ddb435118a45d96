// tesssumflag's namelist and argument steps over its parameter rows
// (tesssumflag_description.cpp), and the argument step's own check that the bit
// pattern selects a bit.
#include <cstdio>

#include "coadd/tesssumflag/tesssumflag.h"
#include "coadd/tesssumflag/tesssumflag_kernel.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

void tesssumflag_parse_namelist(int argc, char** argv, TesssumflagParams* params,
                                TesssumflagFiles* files, ModuleStatus* status) {
  module_read_namelist(tesssumflag_spec(), module_records(params, files, status), argc, argv,
                       status);
}

// Without -n the four files must be named on the command line. Whatever
// the source, the pattern must select one of bits 0..14: a cube of no
// planes is no output.
void tesssumflag_parse_args(int argc, char** argv, TesssumflagParams* params,
                            TesssumflagFiles* files, ModuleStatus* status) {
  const ModuleSpec& spec = tesssumflag_spec();
  bool passed = false;
  auto complete = [&](const ModuleArgs& a) {
    if (!a.seen("-n") && !(a.seen("-f") && a.seen("-g") && a.seen("-to") && a.seen("-ti"))) {
      return false;
    }
    params->use_bit_pattern = tesssumflag_pattern(*params);
    passed = true;
    return true;
  };
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  if (!passed || !selected_bits(tesssumflag_pattern(*params)).empty()) return;
  std::printf("Error in command line arguments; required input not complete.\n\n");
  std::printf("No bit selected by USE_BIT_PATTERN.\n");
  tesssumflag_usage();
  status->code = module_code(spec.args_function, spec.required_message);
}
