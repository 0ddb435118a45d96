// tesspaircull's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/common/mosaic_codes.h"
#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TesspaircullParams;
using F = TesspaircullFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>).required().usage("-n\tnamelist filename\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table \n"),
    P::value("MAX_OUTL_FRAC", "-mf", module_field<&T::max_outl_frac>)
        .initially(std::numeric_limits<double>::quiet_NaN())
        .required()
        .usage("-mf  \tMaxOutlierFraction. This is required if '-mi' is not defined  \n"),
    P::value("MAX_OUTL_IMAGE", "-mi", module_field<&T::max_outl_image>)
        .required()
        .usage("-mi  \tMaxOutlierImage. This is required if '-mf' is not defined  \n"),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("dualoutlier")
        .usage("-o\tPrefix to be used with output file names\n"),
    P::value("OUTPUT_FNAMES_LIST", "-l", module_field<&F::out_list>)
        .marks(module_field<&T::output_names>)
        .usage("-l\tList filename containing the output file names\n"),
    P::value("TILE_XSIZ", "-tx", module_field<&T::tile_xsiz>)
        .usage("-tx\tMaximum tile size in x - direction \n"),
    P::value("TILE_YSIZ", "-ty", module_field<&T::tile_ysiz>)
        .usage("-ty\tMaximum tile size in y - direction \n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n"),
};
// clang-format on

}  // namespace

// Both the spec's params and the defaults step rest on kRows, so a key, option or default is
// changed in one row there and reaches the namelist, the arguments and the usage text together.
ModuleParams tesspaircull_param_rows() { return make_param_table(kRows); }

namespace {

// Starts from the shared mosaic function names and applies this module's four changes by code, so
// a code that is not in the list keeps the shared entry. The rows are a local static: they are
// built on the first call, and the returned reference stays good for the rest of the run.
const std::vector<CodeName>& function_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      mosaic_functions(), {{0x0A, nullptr}, {0x10, "COPY_HDR"}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  // clang-format on
  return rows;
}

// Built the same way from the shared message names. kTpMsgWriteData is the message
// tesspaircull_output sets when its cards, the pixel write or the commit fails, so its constant
// and its name here have to stay paired.
const std::vector<CodeName>& message_rows() {
  // clang-format off
  static const std::vector<CodeName> rows =
      code_rows_with_changes(mosaic_messages(), {{kTpMsgWriteData, "WRITE_DATA"},
                           {0x09, "UNMATCHED NUMBER OF FILES"},
                           {0x1A, "BAD_HDR_READ"},
                           {0x1F, nullptr}});
  // clang-format on
  return rows;
}

// Fills the description by value; tesspaircull_spec keeps the single copy that the steps use.
// Calling this directly would build the parameter table again.
ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesspaircull";
  s.banner_name = "TESSPAIRCULL";
  s.version = kTesspaircullVersion;
  s.section = "&TESSPAIRCULLIN";
  s.section_compare_length = 0;
  s.functions = code_table_of(function_rows(), "Unknown function.");
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tesspaircull_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = false;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

// Built on the first call and then shared, so the banner, the parsing steps, the list checks and
// the exit all read the same object. Creating it on demand also avoids depending on the order in
// which static objects of different source files are initialised.
const ModuleSpec& tesspaircull_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

// Defines the tesspaircull_ steps that are the same for modules of this kit, among them the
// tesspaircull_error_handler that tesspaircull_main puts in its chain.
MODULE_NAMED_STEPS(tesspaircull, tesspaircull_spec())
