// tessjoinflag's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// Options are told apart by their second character alone.
#include <cstdio>

#include "coadd/common/join_tiles.h"
#include "coadd/tessjoinflag/tessjoinflag.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using F = TessjoinflagFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo("GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table or the ist of input images\n")
        .echo("Image Geom Input Table File = \t%s\n"),
    P::value("IMAGE_OUT_FITS", "-o", module_field<&F::image_out>)
        .required()
        .usage("-o \tOutput FITS Filename  \n\n")
        .echo("Output Image File = \t%s\n")
        .echo_if_named(),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = \t\t\t%d\n"),
};
// clang-format on

}  // namespace

ModuleParams tessjoinflag_param_rows() { return make_param_table(kRows); }

namespace {

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessjoinflag";
  s.banner_name = "TESSJOINFLAG";
  s.version = kTessjoinflagVersion;
  s.section = "&TESSJOINFLAGIN";
  s.section_compare_length = 0;
  s.functions = code_table_of(join_function_rows(), "Unknown function.");
  s.messages = code_table_of(join_message_rows(), "Unknown error");
  s.params = tessjoinflag_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessjoinflag_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessjoinflag, tessjoinflag_spec())
