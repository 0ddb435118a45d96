// tessveto's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/common/mosaic_codes.h"
#include "outliers/tessveto/tessveto.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TessvetoParams;
using F = TessvetoFiles;

// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>).required().usage("-n\tNamelist filename\n"),
    P::value("IMAGE_FNAMES_IN", "-id", module_field<&F::images>)
        .required()
        .usage("-id\tFilename containing the list of the input BCD images files\n\n"),
    P::value("OUTLIER_FNAMES_IN", "-io", module_field<&F::outliers>)
        .usage("-io\tFilename containing the list of the input outlier images files\n"),
    P::value("BOX_OUTLIER_FNAMES_IN", "-ib", module_field<&F::boxes>)
        .usage("-ib\tFilename containing the list of the input box outlier images files\n"),
    P::value("DD_OUTLIER_FNAMES_IN", "-dd", module_field<&F::duals>)
        .usage("-dd\tList of dual detection maps\n"),
    P::value("RM_THRESH", "-t", module_field<&T::rm_thresh>)
        .exact()
        .initially(1.0)
        .marks(module_field<&T::rm_thresh_given>)
        .usage("-t   \tRMASK Threshold. Required if either of the above 3 is defined \n"),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("rmask")
        .usage("-o\tPrefix to be used with output filenames\n"),
    P::flag("REDEFINE_POINTING", "-r", module_field<&T::redefine_pointing>)
        .exact()
        .usage("-r\tredefine pointing flag\n"),
    P::truncated("REFINE_OUTLIER", nullptr, module_field<&T::refine_outlier>),
    P::flag(nullptr, "-ro", module_field<&T::refine_outlier>).usage("-ro\trefine outlier flag\n"),
    P::value("REFINE_OUTLIER_THRESH", "-rt", module_field<&T::refine_thresh>)
        .marks(module_field<&T::refine_thresh_given>)
        .usage("-rt\trefine outlier threshold\n"),
    P::value("BOTTOM_THRESHOLD", "-tb", module_field<&T::bottom_threshold>)
        .usage("-tb\tBottom threshold\n"),
    P::value("TOP_THRESHOLD", "-tt", module_field<&T::top_threshold>)
        .usage("-tt\tTop threshold\n"),
    P::value("BOX_BOTTOM_THRESHOLD", "-btb", module_field<&T::box_bottom_threshold>)
        .usage("-btb\tBox Bottom threshold\n"),
    P::value("BOX_TOP_THRESHOLD", "-btt", module_field<&T::box_top_threshold>)
        .usage("-btt\tBox Top threshold\n"),
    P::value("MASK_FNAMES", "-im", module_field<&F::masks>).usage("-im  \tList of Mask files \n"),
    P::value("MASK_RH_BIT", "-bm", module_field<&T::mask_rh_bit>)
        .marks(module_field<&T::mask_rh_bit_given>)
        .usage("-bm \tThe bit number in Mask data for radhit detection\n"),
    P::value("OUT_RH_BIT", "-br", module_field<&T::out_rh_bit>)
        .usage("-br\tThe bit number in Rmask to be set for Radhit\n"),
    P::value("OUT_MO_BIT", "-bo", module_field<&T::out_mo_bit>)
        .initially(1)
        .usage("-bo\tThe bit number in Rmask to be set for multiframe outlier\n"),
    P::value("OUT_BOX_BIT", "-bb", module_field<&T::out_box_bit>)
        .initially(3)
        .usage("-bb\tThe bit number in Rmask to be set for box outlier\n"),
    P::value("OUT_DU_BIT", "-db", module_field<&T::out_du_bit>)
        .initially(2)
        .usage("-db\tThe bit number in Rmask to be set for the dual outlier\n"),
    P::value("COVERAGE_FNAME_IN", "-cm", module_field<&F::coverage>)
        .usage("-cm\tCoverage map filename \n"),
    P::value("MIN_COVERAGE", "-cl", module_field<&T::min_coverage>)
        .usage("-cl \tA coverage threshold min value to set the outlier bit\n"),
    P::value("MAX_COVERAGE", "-ch", module_field<&T::max_coverage>)
        .initially(std::numeric_limits<double>::infinity())
        .usage("-ch \tA coverage threshold max value to set the dual outlier bit\n"),
    P::value("BOX_MIN_COVERAGE", "-bc", module_field<&T::box_min_coverage>)
        .usage("-bc \tA coverage threshold min value to set the box outlier bit\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tPuts the code in verbose mode\n\n"),
};
// clang-format on

}  // namespace

// The rows give bit numbers, not bit values: OUT_BOX_BIT starts at 3, which sets the value 8 in
// the mask. RM_THRESH starts at 1.0 and set_stage_bits tests for strictly greater, so at that
// threshold a footprint sum of exactly 1.0 sets no bit. MAX_COVERAGE starts at infinity, which
// leaves coverage without an upper limit until one is given. The REFINE_OUTLIER key and the -ro
// option are separate rows of different kinds that share one field.
ModuleParams tessveto_param_rows() { return make_param_table(kRows); }

namespace {

// tesscull's function table with tessveto's differences.
const std::vector<CodeName>& function_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_functions(), {
      {0x04, "GRF_UPDATE"},
      {0x05, "READ_MASK"},
      {0x08, "GRFS_READ"},
      {0x09, "READ_COVG"},
      {0x0A, nullptr},
      {0x13, "GEOM_TRANS"},
      {0x15, "COPY_HDR"},
      {0x17, "MAT_INVERT"},
      {0x18, "KEYWORDS"},
      {0x1D, "OUTPUT_FLUXES"},
  });
  // clang-format on
  return rows;
}

// tesscull's message table with tessveto's differences.
const std::vector<CodeName>& message_rows() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(mosaic_messages(), {
      {0x03, nullptr},
      {0x05, "PROJECTION_FAILS"},
      {0x08, "TWO_PLANE_ERROR"},
      {0x09, nullptr},
      {0x1A, "WRITE_DATA"},
      {0x1D, nullptr},
      {0x1E, "MISSING_COLUMN in input GRFS "},
      {0x1F, "COV MAP ARRAY OUT OF BOUND"},
      {0x20, "BAD_HDR_READ"},
      {0x21, "UNMATCHED KEYWORDS"},
  });
  // clang-format on
  return rows;
}

// Runs once, when tessveto_spec is first called. The function and message rows it asks for are
// themselves built on first use, so nothing here depends on the order in which static objects of
// different source files are initialised.
ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessveto";
  s.banner_name = "TESSVETO";
  s.version = kTessvetoVersion;
  s.section = "&TESSVETOIN";
  s.section_compare_length = 0;
  // The rows are a function-local static completed before the spec that uses them, so they are
  // also destroyed after it. The numbers must agree with the constants in the step files, which
  // the compiler does not check: get_covg_img reports function 0x09, and only this table turns
  // that into READ_COVG.
  s.functions = code_table_of(function_rows(), "Unknown function.");
  // Messages are matched by number in the same way: the 0x1A that the compute step sets when the
  // statistics table or a mask cannot be written reads WRITE_DATA here. Renumbering a row without
  // its constant would print a wrong reason for a failure.
  s.messages = code_table_of(message_rows(), "Unknown error");
  s.params = tessveto_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = true;
  // List lines become file names, and a newline left at the end would name a different file.
  s.list_line_end = ListLineEnd::kStripNewline;
  // A name cut to fit could open another file, and a skipped line would shift the later entries,
  // although entry k of every per-frame list has to belong to frame k.
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

// The spec is built at the first call and shared by reference afterwards, so names_fit can ask for
// it once per frame without rebuilding the tables. make_spec and whatever it calls must not call
// tessveto_spec, because re-entering the initialisation of a function-local static is undefined
// behaviour.
const ModuleSpec& tessveto_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

// The macro supplies the bodies of named steps that tessveto.h declares, so searching for an
// ordinary definition of them finds none. It has to stay outside the unnamed namespace, or the
// definitions would not match the header's declarations and the other source files could not link
// to them. A changed signature in the header must still agree with what the macro produces.
MODULE_NAMED_STEPS(tessveto, tessveto_spec())
