// tessveto's parameters: one row each (namelist key, option, default and
// usage line), the namelist and argument steps over them, tessveto's
// required-input checks, its bit-number check and its verbose echo.
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/tessveto/tessveto.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TessvetoParams;
using F = TessvetoFiles;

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

bool named(const char* name) { return name[0] != '\0'; }

// The first required-input reason that applies, or null.
const char* missing_input(const TessvetoParams* p, const TessvetoFiles* f) {
  const bool maps = p->outlier_given || p->dual_given || p->box_given;
  if (!named(f->images)) return "Image list missing.\n";
  if (!maps && !named(f->masks)) return "No mask list or outlier lists.\n";
  if (maps && !p->rm_thresh_given) return "No RM Threshold given.\n";
  if (p->refine_outlier != 0 && !named(f->duals)) {
    return "Use of Refine Outlier requires Dual Outlier list.\n";
  }
  if (named(f->masks) && !p->mask_rh_bit_given) return "Radhit mask bit not set.\n";
  return nullptr;
}

// Bits are set in a 16-bit rejection mask: a bit number outside 0-15 has
// no bit to set (and would shift out of range).
bool bits_in_range(const TessvetoParams* p) {
  for (int bit : {p->mask_rh_bit, p->out_rh_bit, p->out_mo_bit, p->out_du_bit, p->out_box_bit}) {
    if (bit < 0 || bit > kTessvetoMaxBit) return false;
  }
  return true;
}

void echo_coverage(const TessvetoParams* p, const TessvetoFiles* f, const char* w) {
  std::printf("%sInput Coverge Fits file = \t%s\n", w, f->coverage);
  std::printf("%sMinimum Coverage = \t%f\n", w, p->min_coverage);
  std::printf("%sMaximum Coverage = \t%f\n", w, p->max_coverage);
}

void echo_box(const TessvetoParams* p, const TessvetoFiles* f, const char* w) {
  std::printf("%sInput Box Outlier list file = \t%s\n", w, f->boxes);
  std::printf("%sRmask Box Outlier Bit = \t%d\n", w, p->out_box_bit);
  std::printf("%sBox minimum Coverage = \t%f\n", w, p->box_min_coverage);
  std::printf("%sBox Bottom threshold = \t%f\n", w, p->box_bottom_threshold);
  std::printf("%sBox Top threshold = \t%f\n", w, p->box_top_threshold);
}

// The verbose echo, in tessveto's order (some lines depend on the inputs).
void echo(const TessvetoParams* p, const TessvetoFiles* f) {
  const char* w = "tessveto_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", w, f->namelist);
  std::printf("%sInput BCD List File = \t%s\n", w, f->images);
  std::printf("%sInput outliers List File = \t%s\n", w, f->outliers);
  if (p->dual_given) std::printf("%sInput DD outliers List File = \t%s\n", w, f->duals);
  if (p->coverage_given) echo_coverage(p, f, w);
  std::printf("%sOuput Image Prefix = \t%s %d\n", w, p->prefix,
              static_cast<int>(std::strlen(p->prefix)));
  if (named(f->masks)) {
    std::printf("%sInput Mask list file = \t%s\n", w, f->masks);
    std::printf("%sInput Radhit Bit = \t%d\n", w, p->mask_rh_bit);
  }
  std::printf("%sRmask Radhit Bit = \t%d\n", w, p->out_rh_bit);
  std::printf("%sRmask Multiframe OutlierBit = \t%d\n", w, p->out_mo_bit);
  std::printf("%sRmask Multiframe Dual OutlierBit = \t%d\n", w, p->out_du_bit);
  std::printf("%sRmask Threshold   = \t%f\n", w, p->rm_thresh);
  std::printf("%sTop Threshold   = \t%f\n", w, p->top_threshold);
  std::printf("%sBottom Threshold   = \t%f\n", w, p->bottom_threshold);
  std::printf("%sRefine Outlier flag   = \t%d\n", w, p->refine_outlier);
  if (p->refine_thresh_given) {
    std::printf("%sRefine Outlier Threshold = \t%f\n", w, p->refine_thresh);
  }
  if (p->box_given) echo_box(p, f, w);
}

void fail_args(const char* first, const char* reason, int message, ModuleStatus* status) {
  std::printf("%s", first);
  std::printf("%s", reason);
  tessveto_usage();
  status->code = module_code(tessveto_spec().args_function, message);
}

}  // namespace

ModuleParams tessveto_param_rows() { return make_param_table(kRows); }

void tessveto_parse_namelist(int argc, char** argv, TessvetoParams* params, TessvetoFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tessveto_spec(), module_records(params, files, status), argc, argv,
                       status);
}

void tessveto_parse_args(int argc, char** argv, TessvetoParams* params, TessvetoFiles* files,
                         ModuleStatus* status) {
  const ModuleSpec& spec = tessveto_spec();
  bool scanned = false;
  // The checks run here, after a syntax error has been reported; the kit
  // is told the input is complete so that it prints nothing of its own.
  auto complete = [&](const ModuleArgs& a) {
    scanned = !a.syntax_error;
    return true;
  };
  const int before = status->code;
  status->code = 0;
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  params->outlier_given = named(files->outliers);
  params->box_given = named(files->boxes);
  params->dual_given = named(files->duals);
  params->coverage_given = named(files->coverage);
  if (!scanned || status->code != 0) return;
  if (!bits_in_range(params)) {
    fail_args("parse_args: command line syntax error\n", "Bit numbers must lie between 0 and 15.\n",
              spec.syntax_message, status);
    return;
  }
  // The back-projected area is a fraction of a frame pixel: below 0 every
  // pixel would be flagged, above 1 none.
  if (!(params->rm_thresh >= 0.0 && params->rm_thresh <= 1.0)) {
    fail_args("parse_args: command line syntax error\n", "RM Threshold must lie between 0 and 1.\n",
              spec.syntax_message, status);
    return;
  }
  if (const char* reason = missing_input(params, files)) {
    fail_args("Error in command line arguments; required input not complete.\n\n", reason,
              spec.required_message, status);
    return;
  }
  status->code = before;
  if (status->verbose) echo(params, files);
}
