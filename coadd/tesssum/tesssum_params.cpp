// tesssum's namelist and argument steps over its parameter rows
// (tesssum_description.cpp), and the checks of the argument step that are
// tesssum's own.
#include <cctype>
#include <cstdio>

#include "coadd/tesssum/tesssum.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

// The keyword name in upper case (keyword names match whatever their case);
// false at the first character that no keyword name holds, and for an
// empty name.
bool upper_case_keyword(char* name) {
  for (char* c = name; *c != '\0'; ++c) {
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    const bool allowed =
        (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' || *c == '-';
    if (!allowed) return false;
  }
  return name[0] != '\0';
}

}  // namespace

void tesssum_parse_namelist(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                            ModuleStatus* status) {
  module_read_namelist(tesssum_spec(), module_records(params, files, status), argc, argv, status);
}

// Beyond the kit's checks: an uncertainty-tile list needs the uncertainty
// list, and the integration-time keyword must be a keyword name.
void tesssum_parse_args(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                        ModuleStatus* status) {
  const ModuleSpec& spec = tesssum_spec();
  bool passed = false, keyword_ok = true;
  auto complete = [&](const ModuleArgs& a) {
    if (!a.seen("-n") && !(a.seen("-f") && a.seen("-g") && a.seen("-to") && a.seen("-ti"))) {
      return false;
    }
    if (params->time_weight) keyword_ok = upper_case_keyword(params->integ_time_kwd);
    passed = true;
    return true;
  };
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  if (!passed) return;
  if (files->unc_out[0] != '\0' && files->unc_in[0] == '\0') {
    std::printf("Unc Fits are missing; required input not complete.\n\n");
    tesssum_usage();
    status->code = module_code(spec.args_function, spec.required_message);
    return;
  }
  if (!keyword_ok) {
    std::printf("\nKeyword must be input in upper case\n\n");
    status->code = module_code(spec.args_function, spec.syntax_message);
  }
}
