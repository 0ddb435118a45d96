/*
 * Carries out a module's namelist and argument steps from its parameter rows, so option words,
 * target fields and given flags come from one table. module_locate turns a row's field into an
 * address within the records. The argument step notes in ModuleArgs which rows took effect, and
 * the module's own check can ask for them through seen().
 */
#include "support/module/module_steps.h"

#include <cstring>
#include <stdexcept>

void module_read_namelist(const ModuleSpec& spec, const ModuleRecords& records, int argc,
                          char** argv, ModuleStatus* status, const char* marker) {
  for (const ModuleParam& p : spec.params) {
    if (p.form != ParamForm::kNamelistFile) continue;
    // The first kNamelistFile row decides; its field size goes along with the address as the limit
    // for the name.
    char* name = static_cast<char*>(module_locate(records, p.field));
    module_parse_namelist(spec, argc, argv, module_namelist_keys(spec.params, records), name,
                          p.field.size, status, marker);
    return;
  }
  throw std::logic_error("the module's rows name no namelist file");
}

bool ModuleArgs::seen(const char* word) const {
  for (std::size_t i = 0; i < params.count; ++i) {
    const char* option = params.rows[i].option;
    if (option != nullptr && std::strcmp(option, word) == 0) return taken[i] != 0;
  }
  throw std::logic_error("no parameter row has this option");
}

namespace {

void mark_given(const ModuleArgs& args, const ModuleRecords& records) {
  for (std::size_t i = 0; i < args.params.count; ++i) {
    const ParamField& given = args.params.rows[i].given;
    if (args.taken[i] && !given.empty()) *static_cast<int*>(module_locate(records, given)) = 1;
  }
}

}  // namespace

void module_parse_args(const ModuleSpec& spec, const ModuleRecords& records, int argc,
                       char** argv, const ModuleArgsCheck& complete, ModuleStatus* status) {
  ModuleArgs args;
  args.params = spec.params;
  const std::vector<OptionRule> rules = module_option_rules(spec.params, records, &args.taken);
  args.syntax_error = module_scan_args(spec, argc, argv, rules).syntax_error;
  // Flags are set before the syntax test, so options applied despite a bad word still count as
  // given.
  mark_given(args, records);
  if (args.syntax_error) {
    module_args_syntax_error(spec, status);
    if (spec.syntax_error_ends_args) return;
  }
  // An empty check counts as complete input.
  if (complete && !complete(args)) {
    module_args_incomplete(spec, status);
    return;
  }
  if (status->verbose) module_print_echo(spec, records);
}
