// seamlevel's parameters: one row each (namelist key, option, default,
// usage and echo line), the namelist and argument steps over them, and the
// required-input check. Options are told by their second character ("-s"
// also by its third): "-verbose" acts as "-v".
#include <cmath>
#include <cstdio>

#include "background/seamlevel/seamlevel.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using O = SeamlvlParams;
using F = SeamlvlFiles;

constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-i", module_field<&F::regridded>)
        .required()
        .usage("-i \tfilename defining the list of input interpolated images \n")
        .echo("Input Image List File = \t%s\n"),
    P::value("IMAGE_FNAMES_IMG", "-d", module_field<&F::frames>)
        .required()
        .usage("-d \tfilename defining the list of BCD images   \n"),
    P::value("IMAGE_FNAMES_UNC_IN", "-u", module_field<&F::uncs>)
        .usage("-u \tfilename defining the list of input uncertainty images \n")
        .echo("Input Unc Image List File = \t%s\n"),
    P::value("BOTTOM_THRESHOLD", "-sb", module_field<&O::bottom>)
        .usage("-sb\tBottom Threshold for outliers\n"),
    P::value("TOP_THRESHOLD", "-st", module_field<&O::top>)
        .usage("-st\tTop Threshold for outliers \n"),
    P::value("WEIGHT", "-w", module_field<&O::weight>)
        .usage("-w\tweight to be added to the diagonal elements in order to minimize the "
               "offset\n"),
    P::value("TABLE_OUT", "-t", module_field<&F::table>)
        .marks(module_field<&O::table_flag>)
        .usage("-t \tOutput filename containing computed offsets\n"),
    P::value("MIN_IMG_NUM", "-m", module_field<&O::min_images>)
        .initially(4)
        .usage("-m\tMinimum number of images required to perform the outlier detection\n"),
    P::value("PREFIX", "-o", module_field<&O::prefix>)
        .usage("-o\tPrefix to be used with output file names\n"),
    P::flag("USE_SPARSE_FOR_MANY_FILES", "-e", module_field<&O::sparse>)
        .usage("-e        Switch to use sparse storage for many files\n"),
    P::flag("SKIP_BAD_IMAGE_CHECK", "-k", module_field<&O::skip_check>)
        .usage("-k        Switch to skip bad image checking for many files\n"),
    P::flag("USE_MEDIAN", "-q", module_field<&O::median>)
        .usage("-q        Use median, (q)uicker.  Default = no.\n"),
    P::flag("USE_ONE_TOUCH", "-z", module_field<&O::one_touch>)
        .usage("-z        Use one touch = no wgt median, (z)ippier.  Default = no.\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = \t\t\t%d\n"),
};

}  // namespace

ModuleParams seamlvl_param_rows() { return make_param_table(kRows); }

void seamlvl_parse_namelist(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                            ModuleStatus* status) {
  module_read_namelist(seamlvl_spec(), module_records(params, files, status), argc, argv, status);
}

// Required on the command line: -n, or both -i and -d. Lists named only in
// the namelist satisfy nothing here.
void seamlvl_parse_args(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                        ModuleStatus* status) {
  auto complete = [](const ModuleArgs& args) {
    return args.seen("-n") || (args.seen("-i") && args.seen("-d"));
  };
  const ModuleSpec& spec = seamlvl_spec();
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  if (status->code != 0) return;
  // A negative weight takes from the diagonal and can leave the normal
  // matrix singular or indefinite; a weight that is no number poisons it.
  if (!(params->weight >= 0.0) || std::isinf(params->weight)) {
    std::printf("parse_args: command line syntax error\n");
    std::printf("WEIGHT = %g must be a finite number of 0 or more.\n", params->weight);
    seamlvl_usage();
    status->code = module_code(spec.args_function, spec.syntax_message);
  }
}
