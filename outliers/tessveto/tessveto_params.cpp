// tessveto's namelist and argument steps over its parameter rows
// (tessveto_description.cpp), its required-input checks, its bit-number check and
// its verbose echo.
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/tessveto/tessveto.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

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

void tessveto_parse_namelist(int argc, char** argv, TessvetoParams* params, TessvetoFiles* files,
                             ModuleStatus* status) {
  module_read_namelist(tessveto_spec(), module_records(params, files, status), argc, argv, status);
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
