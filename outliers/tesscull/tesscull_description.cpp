// tesscull's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// Options are told by their second character and some by a later one:
// "-b", "-bo" and "-box" (at most four characters) turn box mode on, a
// longer "-b..." is told by its fifth character; "-m" alone is MIN_PIX_NUM,
// "-mc..." and "-mi..." the co-addition modes. A word that no row takes is
// passed over silently when its second character is one of these options'.
#include <cstdio>
#include <cstring>

#include "outliers/common/mosaic_codes.h"
#include "outliers/tesscull/tesscull.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TesscullParams;
using F = TesscullFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>).required().usage("-n\tnamelist filename\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table \n"),
    P::value("UNC_FNAMES_IN", "-u", module_field<&F::unc_in>)
        .usage("-u\tFilename containing the input Unc image file names\n"),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("outlier")
        .usage("-o\tPrefix to be used with output file names\n"),
    P::value("OUTPUT_FNAMES_LIST", "-l", module_field<&F::out_list>)
        .marks(module_field<&T::output_names>)
        .usage("-l\tList filename containing the output file names\n"),
    P::value("QA_FILENAME", "-qa", module_field<&F::qa_file>)
        .marks(module_field<&T::qa>)
        .usage("-qa\tQA output filename \n"),
    P::value("BOTTOM_THRESHOLD", "-sb", module_field<&T::bottom_threshold>)
        .usage("-sb\tBottom Threshold  \n"),
    P::value("TOP_THRESHOLD", "-st", module_field<&T::top_threshold>)
        .usage("-st\tTop Threshold  \n"),
    P::value("MIN_PIX_NUM", "-m", module_field<&T::min_pix_num>)
        .exact()
        .initially(4)
        .usage("-m\tMinimum number of pixels required to perform the statistical analysis\n"),
    P::value("THRESH_OPTION", "-th", module_field<&T::thresh_option>)
        .initially(1)
        .usage("-thr\toption to select the threshold computing scheme  \n"),
    P::value("TILE_XSIZ", "-tx", module_field<&T::tile_xsiz>)
        .usage("-tx\tMaximum tile size in x - direction \n"),
    P::value("TILE_YSIZ", "-ty", module_field<&T::tile_ysiz>)
        .usage("-ty\tMaximum tile size in y - direction \n"),
    P::flag("BOX_OUTLIER", "-box", module_field<&T::box_outlier>)
        .at_most()
        .usage("-box\tturn on box outlier option\n"),
    P::value("BOX_X", "-boxx", module_field<&T::box_x>)
        .char_at()
        .initially(3)
        .usage("-boxx\tbox size in x - direction \n"),
    P::value("BOX_Y", "-boxy", module_field<&T::box_y>)
        .char_at()
        .initially(3)
        .usage("-boxy\tbox size in y - direction \n"),
    P::value("BOX_MEDIAN_BIAS", "-boxm", module_field<&T::box_median_bias>)
        .char_at()
        .initially(1)
        .usage("-boxm\tbox outlier median bias \n"),
    P::flag("MEDIAN_COADD", "-mc", module_field<&T::median_coadd>)
        .usage("-mc\tOption to generate Median Coadded file\n"),
    P::flag("ABS_MIN_COADD", "-mi", module_field<&T::abs_min_coadd>)
        .usage("-minc\toption to generate Absolute Mean Coadded file\n"),
    P::value("TILE_TBL", "-to", module_field<&F::tile_tbl>)
        .usage("-to\tTile output file. Required if '-mc' or '-minc' input\n"),
    P::value("TILE_IMG", "-ti", module_field<&F::tile_img>)
        .usage("-ti\tTile-Image output file. Required if '-mc' or '-minc' input\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n"),
};
// clang-format on

}  // namespace

ModuleParams tesscull_param_rows() { return make_param_table(kRows); }

namespace {

const std::vector<CodeName>& function_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_functions(), {});
  // clang-format on
  return rows;
}

// The base table, with the message of a failed pixel write.
const std::vector<CodeName>& message_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_messages(), {{kTcMsgWriteData, "WRITE_DATA"}});
  // clang-format on
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesscull";
  s.banner_name = "TESSCULL";
  s.version = kTesscullVersion;
  s.section = "&TESSCULLIN";
  s.section_compare_length = 0;
  s.functions = code_table_of(function_rows(), "Unknown function.");
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tesscull_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = false;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tesscull_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesscull, tesscull_spec())
