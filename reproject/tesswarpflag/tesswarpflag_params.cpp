// tesswarpflag's parameters as kit rows, in the order of its usage text,
// and its required-input check.
#include "reproject/common/twin_params.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using O = TesswarpflagOptions;
using F = TwinFiles;

constexpr ModuleParam kRows[] = {
    twin_rows::kNamelist,
    P::value("IMAGE_FNAMES_IN", "-i", module_field<&F::images>)
        .required()
        .usage("-i \tfilename containing the list of the input masks or a FITS file \n")
        .echo(2, "Input Mask List = \t%s\n"),
    twin_rows::kGrfIn,
    P::value("IMAGE_BCD_FNAMES_IN", "-b", module_field<&F::bcd_images>)
        .marks(module_field<&O::bcd_given>)
        .usage("-b \tfilename defining the list of input BCD images \n"
               "        This is required if mask images do not contain pointing data\n")
        .echo(3, "Input BCD List = \t%s\n"),
    twin_rows::kGrfOut,
    P::value("IMAGE_OUT_PRE", "-o", module_field<&O::prefix>)
        .initially("interpmask")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(4, "Output Image Prefix = \t%s\n"),
    P::value("GEOMTBL", "-g", module_field<&F::geomtbl>)
        .usage("-g \tfilename defining the Geometry output table \n")
        .echo(6, "Output Geometry Table = \t%s\n"),
    twin_rows::kPsize1,
    twin_rows::kPsize2,
    twin_rows::kRatio1,
    twin_rows::kRatio2,
    twin_rows::kVerbose,
};

}  // namespace

ModuleParams tesswarpflag_param_rows() { return make_param_table(kRows); }

void tesswarpflag_parse_namelist(int argc, char** argv, TesswarpflagOptions* opts,
                                 TwinFiles* files, ModuleStatus* status) {
  module_read_namelist(tesswarpflag_spec(), module_records(opts, &opts->grid, files, status),
                       argc, argv, status);
}

void tesswarpflag_parse_args(int argc, char** argv, TesswarpflagOptions* opts, TwinFiles* files,
                             ModuleStatus* status) {
  module_parse_args(tesswarpflag_spec(), module_records(opts, &opts->grid, files, status), argc,
                    argv, twin_command_line_complete, status);
}
