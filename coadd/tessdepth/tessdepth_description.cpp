// tessdepth's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text; -p has no namelist key and
// no usage line.
#include "coadd/tessdepth/tessdepth.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TessdepthParams;
using F = TessdepthFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo(3, "GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table \n")
        .echo(4, "Image Geom Input Table File = \t%s\n"),
    P::value("TILE_TBL", "-to", module_field<&F::tile_tbl>)
        .required()
        .usage("-to\tOutput table file with tiles info w.r.t GRF  \n")
        .echo(7, "Tile Output Table File = \t%s\n"),
    P::value("TILEMAX_X", "-tx", module_field<&T::tilemax_x>)
        .usage("-tx\ttile size in x-direction  \n")
        .echo(5, "Input TileMax_X  = %f\n"),
    P::value("TILEMAX_Y", "-ty", module_field<&T::tilemax_y>)
        .usage("-ty\ttile size in y-direction  \n")
        .echo(6, "Input TileMax_Y  = %f\n"),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("covg")
        .usage("-o\tprefix used to define the names of output images\n")
        .echo(2, "Ouput Image Prefix = \t%s\n"),
    P::flag(nullptr, "-p", module_field<&T::pipeline_extras>),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(8, "I_Verbose = \t\t\t%d\n"),
};
// clang-format on

}  // namespace

ModuleParams tessdepth_param_rows() { return make_param_table(kRows); }

namespace {

const std::vector<CodeName>& function_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      mosaic_functions(),
      {{0x0A, nullptr}, {0x0B, "COPY_HDR"}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  // clang-format on
  return rows;
}

// 0x02 names the failed pixel write of a coverage tile.
const std::vector<CodeName>& message_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_messages(), {
      {0x02, "WRITE_DATA"},
      {0x08, nullptr},
      {0x09, "UNMATCHED NUMBER OF FILES"},
      {0x1A, "BAD_HDR_READ"},
      {0x1D, nullptr},
      {0x1F, nullptr},
  });
  // clang-format on
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessdepth";
  s.banner_name = "TESSDEPTH";
  s.version = kTessdepthVersion;
  s.section = "&TESSDEPTHIN";
  s.section_compare_length = 0;  // the section name's own length
  s.functions = code_table_of(function_rows(), "Unknown function.");
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tessdepth_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessdepth_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessdepth, tessdepth_spec())
