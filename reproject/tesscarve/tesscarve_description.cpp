// tesscarve's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text. Options are told by their
// second character; -r works though the usage text does not list it.
#include <cstdio>

#include "reproject/tesscarve/tesscarve.h"
#include "support/module/module_args.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using P = ModuleParam;
using O = TesscarveOptions;
using F = TesscarveFiles;
using I = TesscarveImage;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRFs input table \n")
        .echo(4, "GRF Input Table File = \t%s\n"),
    P::value("FITS_IMAGE_IN", "-i", module_field<&I::input>)
        .usage("-i \tfilename containing the input FITS images data.\n")
        .echo(2, "Input Image FITS File = \t%s\n"),
    P::value("IMAGE_OUT_PRE", "-o", module_field<&O::prefix>)
        .initially("split")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(3, "Ouput Image Prefix, length = \t%s %d\n")
        .echo_length(),
    P::value("GEOMTBL", "-g", module_field<&F::geomtbl>)
        .usage("-g \tfilename defining the Geometry output table \n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(5, "I_Verbose = \t\t\t%d\n"),
    P::flag("REDEFINE_POINTING", "-r", module_field<&O::redefine_pointing>),
};
// clang-format on

}  // namespace

ModuleParams tesscarve_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s = frame_module_spec(FrameModule::kTesscarve);
  s.section = "&TESSCARVEIN";
  s.params = tesscarve_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tesscarve_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesscarve, tesscarve_spec())
