// seamlevel's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// Options are told by their second character ("-s" also by its third):
// "-verbose" acts as "-v".
#include "background/seamlevel/seamlevel.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using P = ModuleParam;
using O = SeamlvlParams;
using F = SeamlvlFiles;

// clang-format off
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
// clang-format on

}  // namespace

ModuleParams seamlvl_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kSeamlevel);
  s.section = "&SEAMLEVELIN";
  s.params = seamlvl_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& seamlvl_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(seamlvl, seamlvl_spec())
