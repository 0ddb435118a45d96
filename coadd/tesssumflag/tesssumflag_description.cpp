// tesssumflag's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// The rows stand in the order of the usage text. Every option beginning
// "-s" names the single-plane prefix; "-fr", "-mn", "-mf", "-mp" and the
// "-t" options are told by their third character, and a word that no row
// takes is passed over silently when its second character is one of these
// options' ("-fx", "-mq", "-tz"), and reported as unknown otherwise.
#include <cstdio>

#include "coadd/tesssumflag/tesssumflag.h"
#include "coadd/tesssumflag/tesssumflag_kernel.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TesssumflagParams;
using F = TesssumflagFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .exact()
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo(3, "GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry table or an ascii file of list of mask "
               "images \n")
        .echo(4, "Image Geom Input Table File = \t%s\n"),
    P::truncated("USE_BIT_PATTERN", "-b", module_field<&T::use_bit_pattern>)
        .required()
        .usage("-b \tuse bit pattern \n")
        .echo(7, "Input Use_Bit_Pattern  = %d\n"),
    P::value("TILE_TBL", "-to", module_field<&F::tile_tbl>)
        .char_at()
        .required()
        .usage("-to\tOutput table file with tiles info  \n")
        .echo(5, "Tile Output Table File = \t%s\n"),
    P::value("TILE_IMG", "-ti", module_field<&F::tile_img>)
        .char_at()
        .required()
        .usage("-ti\tOutput file with tile-image info \n \n")
        .echo(6, "Tile_Img Output File = \t%s\n"),
    P::value("TILEMAX_X", "-tx", module_field<&T::tilemax_x>)
        .char_at()
        .usage("-tx\ttile size in x-direction  \n")
        .echo(8, "Input TileMax_X  = %f\n"),
    P::value("TILEMAX_Y", "-ty", module_field<&T::tilemax_y>)
        .char_at()
        .usage("-ty\ttile size in y-direction  \n")
        .echo(9, "Input TileMax_Y  = %f\n"),
    P::flag("MULTI_PLANE", "-mp", module_field<&T::multi_plane>)
        .char_at()
        .usage("-mp\toption to generate the multi plane output images\n"),
    P::value("SINGLE_PLANE_PREFIX", "-s", module_field<&T::single_plane_prefix>)
        .marks(module_field<&T::single_plane>)
        .usage("-sp\toption/prefix used to define the names of output single plane images\n")
        .echo(11, "Input Single Plane Prefix %s\n")
        .echo_if_set(module_field<&T::single_plane>),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("coadd_mask")
        .usage("-o\tprefix used to define the names of output multi plane images\n")
        .echo(2, "Ouput Image Prefix, length = \t%s %d\n")
        .echo_length(),
    P::flag(nullptr, "-fr", module_field<&T::fraction>)
        .char_at()
        .usage("-fr\toption to choose the method of coaddition for multi plane output\n")
        .echo(10, "Input Fraction   = %d\n"),
    P::value("MIN_NUMBER", "-mn", module_field<&T::min_number>)
        .char_at()
        .initially(1)
        .usage("-mn\tminimum number of images where bits is found for single plane output  \n")
        .echo(12, "Input Min_Number = %d\n")
        .echo_if_set(module_field<&T::single_plane>),
    P::value("MIN_FRACTION", "-mf", module_field<&T::min_fraction>)
        .char_at()
        .usage("-mf\tminimum value of fraction for single plane output  \n")
        .echo(13, "Input Min_Fraction = %f\n")
        .echo_if_set(module_field<&T::single_plane>),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(14, "I_Verbose = \t\t\t%d\n"),
};
// clang-format on

}  // namespace

ModuleParams tesssumflag_param_rows() { return make_param_table(kRows); }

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
      {0x04, nullptr},
      {0x05, nullptr},
      {0x08, nullptr},
      {0x09, "UNMATCHED NUMBER OF FILES"},
      {0x1A, "BAD_HDR_READ"},
      {0x1D, nullptr},
      {0x1E, "WRITE_DATA"},
      {0x1F, nullptr},
      {0x20, "FITSOPEN_FAILED"},
  });
  // clang-format on
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesssumflag";
  s.banner_name = "TESSSUMFLAG";
  s.version = kTesssumflagVersion;
  s.section = "&TESSSUMFLAGIN";
  s.section_compare_length = 0;  // the section name's own length
  s.functions = code_table_of(function_rows(), "Unknown function.");
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tesssumflag_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tesssumflag_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesssumflag, tesssumflag_spec())
