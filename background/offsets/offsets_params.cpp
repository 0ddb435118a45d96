// The twins' parameters: one row each (namelist key, option, usage and echo
// line), the namelist and argument steps over them, the required-input check.
#include "background/offsets/offsets.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using O = OffsetOptions;
using F = OffsetFiles;

// Every row but the namelist one pairs a namelist key with an option, so a value can come from
// either source into the same field. The PREFIX row sets two fields: the text, and through marks()
// prefix_flag, which later steps read to tell prefixed outputs from in-place updates. Its echo
// format takes a string and an integer, so echo_length() belongs with it.
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-i", module_field<&F::images>)
        .required()
        .usage("-i \tfilename defining the list of BCD's \n")
        .echo("Input list of BCD's = \t%s\n"),
    P::value("TBL_IN", "-t", module_field<&F::table>)
        .required()
        .usage("-t \tfilename defining the Offset  input table \n")
        .echo("GRF Input Table File = \t%s\n"),
    P::value("PREFIX", "-o", module_field<&O::prefix>)
        .marks(module_field<&O::prefix_flag>)
        .usage("-o\tprefix used to define the names of output images\n")
        .echo("Output Files Prefix, length \t%s %d\n")
        .echo_length(),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = \t\t\t%d\n"),
};

// Both twins share kRows, so an option added there reaches both programs. Their specs differ by
// the module and the namelist section.
ModuleSpec make_spec(const OffsetTwin& twin) {
  ModuleSpec s = frame_module_spec(twin.module);
  s.section = twin.section;
  s.params = make_param_table(kRows);
  s.syntax_error_ends_args = true;
  return s;
}

}  // namespace

// The -1.0 is the sign the offset is applied with: a pixel of 10.0 with offset 1.5 becomes 8.5.
// The %2.1f is a slot for the version number and must stay in the text.
const OffsetTwin& offsetpeel_twin() {
  static const OffsetTwin twin{FrameModule::kOffsetpeel, "&OFFSETPEEL", -1.0,
                               "OFFSETPEEL Module Version %2.1f image created", "OPL_FITS"};
  return twin;
}

const OffsetTwin& offsetpile_twin() {
  static const OffsetTwin twin{FrameModule::kOffsetpile, "&OFFSETPILE", 1.0,
                               "OFFSETPILE Module Version %2.1f image created", "OPI_FITS"};
  return twin;
}

// Both specs are built once, on the first call, whichever twin asks, so the returned reference
// stays good for the whole run. A module other than kOffsetpeel gets the pile spec.
const ModuleSpec& offsets_spec(const OffsetTwin& twin) {
  static const ModuleSpec peel = make_spec(offsetpeel_twin());
  static const ModuleSpec pile = make_spec(offsetpile_twin());
  return twin.module == FrameModule::kOffsetpeel ? peel : pile;
}

MODULE_NAMED_STEPS(offsetpeel, offsets_spec(offsetpeel_twin()))
MODULE_NAMED_STEPS(offsetpile, offsets_spec(offsetpile_twin()))

void offsetpeel_parse_namelist(const OffsetTwin& twin, int argc, char** argv,
                               OffsetOptions* options, OffsetFiles* files, ModuleStatus* status) {
  module_read_namelist(offsets_spec(twin), module_records(options, files, status), argc, argv,
                       status);
}

// Required on the command line: -n, or both -i and -t; and an image list
// named, wherever from.
void offsetpeel_parse_args(const OffsetTwin& twin, int argc, char** argv, OffsetOptions* options,
                           OffsetFiles* files, ModuleStatus* status) {
  // The image list is checked in the files record, not among the arguments, so a name from the
  // namelist counts too. With -n naming a file that lacks this twin's section, seen("-n") holds
  // but images is empty, and the arguments are incomplete.
  auto complete = [files](const ModuleArgs& args) {
    return (args.seen("-n") || (args.seen("-i") && args.seen("-t"))) && files->images[0] != '\0';
  };
  module_parse_args(offsets_spec(twin), module_records(options, files, status), argc, argv,
                    complete, status);
}
