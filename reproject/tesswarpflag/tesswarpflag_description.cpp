// tesswarpflag's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text.
#include "reproject/common/twin_front.h"
#include "reproject/common/twin_params.h"
#include "reproject/tesswarpflag/tesswarpflag.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using P = ModuleParam;
using O = TesswarpflagOptions;
using F = TwinFiles;

// clang-format off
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
// clang-format on

}  // namespace

ModuleParams tesswarpflag_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kTesswarpflag);
  s.section = "&TESSWARPFLAGIN";
  s.params = tesswarpflag_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tesswarpflag_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesswarpflag, tesswarpflag_spec())
