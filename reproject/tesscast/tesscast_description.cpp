// tesscast's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text.
#include "reproject/common/twin_front.h"
#include "reproject/common/twin_params.h"
#include "reproject/tesscast/tesscast.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using P = ModuleParam;
using O = TesscastOptions;
using F = TwinFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    twin_rows::kNamelist,
    P::value("DMAPS_FNAMES_IN", "-i", module_field<&F::images>)
        .required()
        .usage("-i \tfilename containing the list of the input images data files\n")
        .echo(2, "Input Images List = \t%s\n"),
    twin_rows::kGrfIn,
    P::value("PREFIX", "-o", module_field<&O::prefix>)
        .initially("proj")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(4, "Output Image Prefix, length = \t%s %d\n")
        .echo_length(),
    twin_rows::kGrfOut,
    P::value("GEOMTBL", "-g", module_field<&F::geomtbl>)
        .usage("-g \tfilename defining the Geometry output table \n\n")
        .echo(6, "Output Geometry Table = \t%s\n"),
    P::flag("REDEFINE_POINTING", "-r", module_field<&O::redefine_pointing>)
        .usage("-r\tredefine pointing flag\n")
        .echo(9, "Redefine Pointing = \t%d\n"),
    P::value("RA_REST", "-mvr", module_field<&O::ra_rest>)
        .marks(module_field<&O::ra_given>)
        .usage("-mvr\tmoving object RA in n-th frame\n")
        .echo(10, "Moving Object RA DEC = \t%f %f\n")
        .echo_also(module_field<&O::dec_rest>)
        .echo_if_set(module_field<&O::ra_given>),
    P::value("DEC_REST", "-mvd", module_field<&O::dec_rest>)
        .marks(module_field<&O::dec_given>)
        .usage("-mvd\tmoving object DEC in n-th frame\n"),
    twin_rows::kPsize1,
    twin_rows::kPsize2,
    twin_rows::kRatio1,
    twin_rows::kRatio2,
    twin_rows::kVerbose,
};
// clang-format on

}  // namespace

ModuleParams tesscast_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kTesscast);
  s.section = "&TESSCASTIN";
  s.params = tesscast_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tesscast_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesscast, tesscast_spec())
