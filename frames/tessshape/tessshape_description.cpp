// tessshape's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text and the options are tried
// in this order: "-mask1" and "-mask2" as whole words before the margin's
// "-ma" takes every other "-ma" word.
#include <vector>

#include "frames/tessshape/tessshape.h"
#include "support/module/module_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using O = TessshapeOptions;
using F = TessshapeFiles;
using P = ModuleParam;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("IMAGE_FNAMES_IN", "-i", module_field<&F::image_list>)
        .required()
        .usage("-i \tfilename defining the list of BCD's \n")
        .echo(2, "Input list of BCD's = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo(6, "GRF Input Table File = \t%s\n"),
    P::value("UNC_FNAMES_IN", "-u", module_field<&F::unc_list>)
        .usage("-u \tfilename defining the list of UNCS  \n")
        .echo(3, "Input list of UNC's = \t%s\n")
        .echo_if_named(),
    P::flag("REDEFINE_POINTING", "-r", module_field<&O::redefine_pointing>)
        .usage("-r \tredefine pointing flag  \n"),
    P::value("MASK1_FNAMES_IN", "-mask1", module_field<&F::mask1_list>)
        .exact()
        .usage("-mask1\tfilename defining the list of Masks  \n")
        .echo(4, "Input list of Mask1 = \t%s\n")
        .echo_if_named(),
    P::value("MASK2_FNAMES_IN", "-mask2", module_field<&F::mask2_list>)
        .exact()
        .usage("-mask2\tfilename defining the list of another Masks  \n")
        .echo(5, "Input list of Mask2 = \t%s\n")
        .echo_if_named(),
    P::value("PSIZE_1", "-ms1", module_field<&O::psize_1>)
        .usage("-ms1\tx value of input pixel sizes \n")
        .echo(8, "Input Mosaic Pixel Size  = %f  %f\n")
        .echo_also(module_field<&O::psize_2>),
    P::value("PSIZE_2", "-ms2", module_field<&O::psize_2>)
        .usage("-ms2\ty value of input pixel sizes \n"),
    P::value("RATIO_1", "-mr1", module_field<&O::ratio_1>)
        .initially(1.0)
        .usage("-mr1\tx value of GRF_to_mosaic pixel size ratio\n")
        .echo(9, "Input Mosaic Pixel Ratio  = %f %f\n")
        .echo_also(module_field<&O::ratio_2>),
    P::value("RATIO_2", "-mr2", module_field<&O::ratio_2>)
        .initially(1.0)
        .usage("-mr2\ty value of GRF_to_mosaic pixel size ratio\n"),
    P::value("MARGIN", "-ma", module_field<&O::margin>)
        .usage("-margin\tmargin to be added to NAXES of input GRF \n")
        .echo(12, "Input Margin  = %d\n"),
    P::value("TILEMAX_X", "-tx", module_field<&O::tilemax_x>)
        .usage("-tx\ttile size in x-direction  \n")
        .echo(10, "Input TileMax_X  = %f\n"),
    P::value("TILEMAX_Y", "-ty", module_field<&O::tilemax_y>)
        .usage("-ty\ttile size in y-direction  \n")
        .echo(11, "Input TileMax_Y  = %f\n"),
    P::value("PREFIX", "-o", module_field<&O::prefix>)
        .initially("geom")
        .usage("-o\tprefix used to define the names of output table files\n")
        .echo(7, "Output Files Prefix, length \t%s %d\n")
        .echo_length(),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(13, "I_Verbose = \t\t\t%d\n"),
};
// clang-format on

}  // namespace

ModuleParams tessshape_param_rows() { return make_param_table(kRows); }

namespace {

// The tile-grid modules' tables (run_frame_codes.h) with this module's
// differences.
const CodeTable& functions() {
  // clang-format off
  static const std::vector<CodeName> rows =
      code_rows_with_changes(run_frame_grid_functions(),
                             {{0x05, "READ_GEOM"}, {0x13, "GEOM_TRANS"}});
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_grid_functions().unknown);
  return table;
}

const CodeTable& messages() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(run_frame_grid_messages(), {
      {0x02, nullptr},
      {0x09, "WCS_IMG"},
      {0x10, nullptr},
      {0x16, nullptr},
      {0x1B, "TWO_PLANE_ERROR"},
  });
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_grid_messages().unknown);
  return table;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessshape";
  s.banner_name = "TESSSHAPE";
  s.version = kTessshapeVersion;
  s.section = "&TESSSHAPEIN";
  s.functions = functions();
  s.messages = messages();
  s.params = tessshape_param_rows();
  s.syntax_error_ends_args = true;
  s.count_mismatch_message = 0x1D;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessshape_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessshape, tessshape_spec())
