// toymod's rows, code tables, spec and steps.
#include "support/module/tests/toy_module.h"

#include <cstdio>

#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using F = ToymodFiles;
using O = ToymodOptions;
using P = ModuleParam;

// A row ties a switch and, where it has one, a namelist key to a field of one of the three
// records. The echo format has to agree with that field's type: %s for the char arrays, %f for the
// double scale, %d for the int count.
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-i", module_field<&F::image_list>)
        .required()
        .usage("-i\tlist of input frames\n")
        .echo("Input Image List = \t%s\n"),
    P::value("SCALE", "-s", module_field<&O::scale>)
        .initially(1.5)
        .usage("-s\tscale of every value\n")
        .echo("Scale = %f\n"),
    P::value("COUNT", "-c", module_field<&O::count>)
        .initially(4)
        .usage("-c\tnumber of passes\n")
        .echo("Count = %d\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = %d\n"),
};

// The first argument of module_code comes from these numbers and the second from kMessages.
const CodeName kFunctions[] = {
    {0x11, "COMPUTE_RESULTS"}, {0x1C, "NAMELIST"}, {0x20, "PARSE_ARGS"}};
const CodeName kMessages[] = {
    {0x12, "COULDNOTREAD"}, {0x13, "NO_ARGS"},       {0x14, "REQ_ARGS_INCOMP"},
    {0x18, "CL_ARGS_INCRT"}, {0x19, "INCRT_PARAMS"},
};

// The tables are made from arrays at namespace scope, which live as long as the program and so
// outlast the spec.
ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "toymod";
  s.banner_name = "TOYMOD";
  s.version = 1.0;
  s.section = "&TOYMODIN";
  s.functions = make_code_table(kFunctions, "Unknown function.");
  s.messages = make_code_table(kMessages, "Unknown error");
  s.params = make_param_table(kRows);
  return s;
}

}  // namespace

// Built on the first call and shared by every later one, so the reference stays good until the
// program ends and no other file's static initialization can meet a half-built spec.
const ModuleSpec& toymod_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(toymod, toymod_spec())

void toymod_init_const(ToymodFiles* files, ToymodOptions* opts, ModuleStatus* status) {
  *files = ToymodFiles{};
  *opts = ToymodOptions{};
  *status = ModuleStatus{};
  // Has to follow the clearing above, which would otherwise wipe the defaults. Afterwards scale is
  // 1.5 and count is 4, while the names are empty strings.
  module_set_defaults(toymod_spec().params, module_records(files, opts, status));
}

void toymod_parse_namelist(int argc, char** argv, ToymodFiles* files, ToymodOptions* opts,
                           ModuleStatus* status) {
  module_read_namelist(toymod_spec(), module_records(files, opts, status), argc, argv, status);
}

void toymod_parse_args(int argc, char** argv, ToymodFiles* files, ToymodOptions* opts,
                       ModuleStatus* status) {
  // Either switch is enough, though both rows are marked required: with -n alone, the image list
  // can still come from the namelist's IMAGE_FNAMES_IN.
  auto complete = [](const ModuleArgs& args) { return args.seen("-i") || args.seen("-n"); };
  module_parse_args(toymod_spec(), module_records(files, opts, status), argc, argv, complete,
                    status);
}

void toymod_compute_results(const ToymodFiles* files, const ToymodOptions* opts,
                            ModuleStatus* status) {
  // An earlier step's failure leaves here untouched, so the first code is the one reported.
  if (module_inherits_failure(status)) return;
  if (opts->count < 1) {
    // Function 0x11 and message 0x19 combine to 0x110019. A count of 0 ends here; a count of 1
    // goes on to print.
    status->code = module_code(0x11, 0x19);
    return;
  }
  std::printf("toymod: %s, %d passes of %g\n", files->image_list, opts->count, opts->scale);
}

void toymod_exit(ModuleStatus* status) { module_finish_exit(toymod_spec(), status); }

int toymod_main(int argc, char** argv) {
  module_print_banner(toymod_spec());
  // The members of files and opts have no initial values, so nothing may read them until the init
  // step has filled them.
  ToymodFiles files;
  ToymodOptions opts;
  ModuleStatus status;
  ModuleSteps steps;
  // The steps capture the locals by reference, so they may run only while toymod_main is active.
  steps.init = [&](ModuleStatus* s) { toymod_init_const(&files, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    toymod_parse_namelist(argc, argv, &files, &opts, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { toymod_parse_args(argc, argv, &files, &opts, s); };
  steps.work = {[&](ModuleStatus* s) { toymod_compute_results(&files, &opts, s); }};
  steps.error_handler = [&](ModuleStatus* s) { toymod_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { toymod_exit(s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
