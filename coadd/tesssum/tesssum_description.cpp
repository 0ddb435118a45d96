// tesssum's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text. A word that no row takes
// is passed over silently when its second character is one of these
// options' ("-integ", "-ux", "-tq"), and reported as unknown otherwise.
#include <cctype>
#include <cstdio>

#include "coadd/tesssum/tesssum.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TesssumParams;
using F = TesssumFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo(7, "GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table \n")
        .echo(8, "Image Geom Input Table File = \t%s\n"),
    P::value("TILE_TBL", "-to", module_field<&F::tile_tbl>)
        .required()
        .usage("-to\tOutput table file with tiles info  \n")
        .echo(9, "Tile Output Table File = \t%s\n"),
    P::value("TILE_IMG", "-ti", module_field<&F::tile_img>)
        .required()
        .usage("-ti\tOutput file with tile-image info \n \n")
        .echo(10, "Tile_Img Output File = \t%s\n"),
    P::value("TILEMAX_X", "-tx", module_field<&T::tilemax_x>)
        .usage("-tx\ttile size in x-direction  \n")
        .echo(11, "Input TileMax_X  = %f\n"),
    P::value("TILEMAX_Y", "-ty", module_field<&T::tilemax_y>)
        .usage("-ty\ttile size in y-direction  \n")
        .echo(12, "Input TileMax_Y  = %f\n"),
    P::value("IMAGE_UNC_FNAMES_OUT", "-tu", module_field<&F::unc_out>)
        .usage("-tu\ttile unc img list file    \n")
        .echo(4, "Output Unc Tiles List = \t%s\n")
        .echo_if_named(),
    P::value("IMAGE_STD_UNC_FNAMES_OUT", "-ts", module_field<&F::std_unc_out>)
        .marks(module_field<&T::std_unc>)
        .usage("-ts\ttile std unc img list file    \n")
        .echo(5, "Output Std Unc Tiles List = \t%s\n")
        .echo_if_named(),
    P::flag("USE_UNC", "-uu", module_field<&T::use_unc>)
        .usage("-uu\toption to use input uncs in the computation of coadded images.\n"),
    P::value("IMAGE_UNC_FNAMES_IN", "-u", module_field<&F::unc_in>)
        .exact()
        .usage("-u\tfilename containing the list of input uncertainty images.\n"
               "\tThis is required if '-uu' is specified.\n")
        .echo(2, "Input Unc Files List = \t%s\n")
        .echo_if_named(),
    P::value("IMAGE_COV_FNAMES_IN", "-c", module_field<&F::cov_in>)
        .usage("-c\tfilename containing the list of input coverage images\n")
        .echo(3, "Input Cov Files List = \t%s\n")
        .echo_if_named(),
    P::value("INTEG_TIME_KWD", "-int_time", module_field<&T::integ_time_kwd>)
        .exact()
        .marks(module_field<&T::time_weight>)
        .usage("-int_time\toption to define integration time keyword in upper case\n")
        .echo(13, "Integration Time Keyword = %s\n")
        .echo_if_set(module_field<&T::time_weight>),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("coadd")
        .usage("-o\tprefix used to define the names of output images\n")
        .echo(6, "Ouput Image Prefix, length = \t%s %d\n")
        .echo_length(),
    P::flag(nullptr, "-p", module_field<&T::pipeline_extras>)
        .usage("-p\tadditional output in FITS header for skyweave pipeline\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(14, "I_Verbose = \t\t\t%d\n"),
};
// clang-format on

}  // namespace

ModuleParams tesssum_param_rows() { return make_param_table(kRows); }

namespace {

const std::vector<CodeName>& function_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(
      mosaic_functions(), {{0x08, nullptr}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  // clang-format on
  return rows;
}

const std::vector<CodeName>& message_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_messages(), {
      {0x02, "WRITE_DATA"},
      {0x04, nullptr},
      {0x05, nullptr},
      {0x08, nullptr},
      {0x09, "UNMATCHED NUMBER OF FILES"},
      {0x1A, "BAD_HDR_READ"},
      {0x1D, nullptr},
      {0x1F, nullptr},
      {0x20, "FITSOPEN_FAILED"},
  });
  // clang-format on
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesssum";
  s.banner_name = "TESSSUM";
  s.version = kTesssumVersion;
  s.section = "&TESSSUMIN";
  s.section_compare_length = 0;  // the section name's own length
  s.functions = code_table_of(function_rows(), "Unknown function.");
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tesssum_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tesssum_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesssum, tesssum_spec())
