// tesswarp's command line: option table over the kit, the checks after
// the last argument, the usage text and the verbose echo.
#include <cstdio>
#include <vector>

#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_args.h"
#include "support/module/module_lists.h"

namespace {

// Which options of the command line itself the checks look at.
struct SeenOnCommandLine {
  int namelist = 0;
  int image_list = 0;
};

OptionRule text(const char* word, char* field, int* given = nullptr) {
  return OptionRule{word, OptionMatch::kPrefix, OptionValue::kString, field, kTesswarpName,
                    nullptr, given};
}
OptionRule text_exact(const char* word, char* field) {
  return OptionRule{word, OptionMatch::kExact, OptionValue::kString, field, kTesswarpName};
}
OptionRule number(const char* word, OptionValue kind, void* field, int* given = nullptr) {
  return OptionRule{word, OptionMatch::kPrefix, kind, field, 0, nullptr, given};
}
OptionRule flag(const char* word, int* field) {
  return OptionRule{word, OptionMatch::kPrefix, OptionValue::kSwitch, field};
}

// Tried in order: the first rule whose word starts the argument applies
// (kExact: is the argument), so only the characters named are looked at.
std::vector<OptionRule> tesswarp_rules(TesswarpOptions* o, TesswarpFiles* f, ModuleStatus* s,
                                       SeenOnCommandLine* seen) {
  using V = OptionValue;
  return {
      text("-n", f->namelist, &seen->namelist),
      text("-id", f->image_list, &seen->image_list),
      text("-iu", f->unc_list),
      number("-in", V::kInt, &o->interp_method),
      text("-o", o->out_prefix),
      text_exact("-c", o->covg_suffix),
      text("-cb", o->bad_covg_suffix),
      flag("-C", &o->conserve_flux),
      text("-Pi", f->cellspan_in, &o->area_map_given),
      text("-Po", f->cellspan_out),
      number("-F", V::kInt, &o->fineres),
      number("-a", V::kDouble, &o->alpha),
      text("-fi", f->grf_in, &o->grf_named),
      text("-fo", f->grf_out),
      text("-ff", f->freeflow_in),
      text_exact("-g", f->geomtbl),
      number("-gr", V::kInt, &o->grid_ratio),
      text("-ga", f->gain_in, &o->gain_given),
      flag("-r", &o->redefine_pointing),
      flag("-s", &o->sed),
      number("-ms1", V::kFloat, &o->psize_1),
      number("-ms2", V::kFloat, &o->psize_2),
      number("-mr1", V::kFloat, &o->ratio_1),
      number("-mr2", V::kFloat, &o->ratio_2),
      number("-mvr", V::kDouble, &o->ra_rest, &o->ra_rest_given),
      number("-mvd", V::kDouble, &o->dec_rest, &o->dec_rest_given),
      number("-mb", V::kInt, &o->max_bad_pixels),
      text("-b", f->bmask_list),
      text("-p", f->pmask_list),
      text_exact("-d", f->dmask_list),
      number("-df", V::kFloat, &o->driz_fac),
      OptionRule{"-de", OptionMatch::kPrefix, V::kIntPair, &o->debug_x, 0, &o->debug_y},
      number("-tp", V::kInt, &o->pmask_fatal),
      number("-tb", V::kInt, &o->bmask_fatal),
      number("-td", V::kInt, &o->dmask_fatal),
      OptionRule{"-t", OptionMatch::kPrefix, V::kUnknownConsume},
      OptionRule{"-v", OptionMatch::kPrefix, V::kToggle, &s->verbose},
  };
}

// The required-input checks in their order. Result: false at the first
// failure (reported, the rest left undone).
bool tesswarp_check(const SeenOnCommandLine& seen, TesswarpOptions* o, const TesswarpFiles* f,
                    ModuleStatus* s) {
  const ModuleSpec& spec = tesswarp_spec();
  const long long debug_product = static_cast<long long>(o->debug_x) * o->debug_y;
  bool ok = (seen.image_list || seen.namelist) && debug_product >= 0;
  if (ok) {
    o->debug_mode = (o->debug_x >= 0 && o->debug_y >= 0) ? 1 : 0;
    if (module_is_fits_name(f->image_list)) o->single_image = 1;
    ok = (o->single_image || o->grf_named) &&
         !(o->interp_method == 2 && o->driz_fac == 0.0f) &&
         !(o->interp_method == 5 && f->freeflow_in[0] == '\0') &&
         // Unknown methods and a sub-pixel grid of less than one sample
         // would silently give empty images.
         (o->interp_method >= 1 && o->interp_method <= 5) &&
         !(o->interp_method == 3 && o->grid_ratio < 1) &&
         o->ra_rest_given == o->dec_rest_given;
  }
  if (!ok) {
    module_args_incomplete(spec, tesswarp_usage, s);
    return false;
  }
  if (o->interp_method == 4 && o->sed && (o->ratio_2 != 1.0f || o->psize_2 != 0.0f)) {
    std::printf(
        "Warning: No rescaling allowed along the wavelength domain. Resetting to full pixel "
        "size.\n\n");
    o->psize_2 = 0.0f;
    o->ratio_2 = 1.0f;
  }
  return true;
}

void tesswarp_echo(const TesswarpOptions* o, const TesswarpFiles* f, const ModuleStatus* s) {
  const char* p = "tesswarp_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", p, f->namelist);
  std::printf("%sInput Image List File = \t%s\n", p, f->image_list);
  std::printf("%sInput Image List Uncertainty File = \t%s\n", p, f->unc_list);
  if (o->gain_given) std::printf("%sInput Gain Image = \t%s\n", p, f->gain_in);
  std::printf("%sOuput Image Prefix = \t%s\n", p, o->out_prefix);
  std::printf("%sOuput Cov Suffix = \t%s\n", p, o->covg_suffix);
  std::printf("%sGRF Input Table File = \t%s\n", p, f->grf_in);
  std::printf("%sGRF Output Table File = \t%s\n", p, f->grf_out);
  std::printf("%sInput Mosaic Pixel Size  = %f  %f\n", p, o->psize_1, o->psize_2);
  std::printf("%sInput Mosaic Pixel Ratio  = %f %f\n", p, o->ratio_1, o->ratio_2);
  if (o->interp_method == 2) std::printf("%sInput Drizzle factor %f\n", p, o->driz_fac);
  if (o->interp_method == 3) std::printf("%sInput Grid Ratio %d\n", p, o->grid_ratio);
  if (o->interp_method == 4) {
    std::printf("%sAlpha =  %f \n", p, o->alpha);
    std::printf("%sMax_Bad_Pixels =  %d \n", p, o->max_bad_pixels);
  }
  if (o->conserve_flux) {
    std::printf("%sConserve_Flux \t ON\n", p);
    std::printf("%sPix Area Map Input File = \t%s\n", p, f->cellspan_in);
    std::printf("%sPix Area Map Output File = \t%s\n", p, f->cellspan_out);
  }
  std::printf("%sRedefine pointing flag \t%d\n", p, o->redefine_pointing);
  std::printf("%sSED MELK flag \t%d\n", p, o->sed);
  std::printf("%sBMask List File = \t%s\n", p, f->bmask_list);
  std::printf("%sDMask List File = \t%s\n", p, f->dmask_list);
  std::printf("%sPMask List File = \t%s\n", p, f->pmask_list);
  std::printf("%sBMask Fatal Template = \t%d\n", p, o->bmask_fatal);
  std::printf("%sDMask Fatal Template = \t%d\n", p, o->dmask_fatal);
  std::printf("%sPMask Fatal Template = \t%d\n", p, o->pmask_fatal);
  std::printf("%sI_Verbose = \t\t\t%d\n", p, s->verbose);
}

}  // namespace

void tesswarp_parse_args(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                         ModuleStatus* status) {
  const ModuleSpec& spec = tesswarp_spec();
  SeenOnCommandLine seen;
  ArgsScan scan = module_scan_args(spec, argc, argv, tesswarp_rules(opts, files, status, &seen));
  if (scan.syntax_error) {
    module_args_syntax_error(spec, tesswarp_usage, status);
    if (spec.syntax_error_ends_args) return;
  }
  if (!tesswarp_check(seen, opts, files, status)) return;
  if (status->verbose) tesswarp_echo(opts, files, status);
}

void tesswarp_usage() {
  static const char* const kLines[] = {
      "Usage:\n\n",
      "Required arguments:\n",
      "-n\tnamelist filename\n",
      "-id\tfilename containing the list of the input images or a FITS file \n",
      "-fi\tfilename defining the GRF input table. required for list of bcds only \n",
      "Optional arguments:\n",
      "-iu\tfilename containing the list of input unc images or a FITS file \n",
      "-gain\tfilename containing the gain correction FITS image  \n",
      "-o\tprefix to be used with output filenames\n",
      "-r\tredefine pointing flag\n",
      "-s\tSED Melk flag\n",
      "-int\tInterpolation method used. 1 = Default, 2 = Drizzle\n",
      "    \t3= numeric interpolation, 4= bicubical interpolation\n",
      "    \t5= Freeform interpolation\n",
      "-ff\trequired filename defining the input table for interp 5.\n",
      "    \t5= freeform interpolation\n",
      "-fo\tfilename defining the GRF output table \n",
      "-g \tfilename defining the Geometry output table \n",
      "-F \toption to define the fine resolution mode. Used for interpolation method 1 only. "
      "\n\tThis is the ratio of the input pixel size to the refined pixels.\n",
      "-a \tvalue of the free parameter used in bicubical interpolation (method 4).\n",
      "-mbp\tvalue of the maximum bad pixel in bicubical interpolation (method 4).\n",
      "-ms1 \tx value of input pixel sizes \n",
      "-ms2 \ty value of input pixel sizes \n",
      "-mr1\tx value of GRF_to_mosaic pixel size ratio\n",
      "-mr2\ty value of GRF_to_mosaic pixel size ratio\n",
      "-mvr\tmoving object RA \n",
      "-mvd\tmoving object DEC \n",
      "-c\toption to generate the Coverage map output.\n\tThis defines the suffix used in output "
      "file name.\n",
      "-cb\toption to generate the Bad Coverage map output (-int 4).\n\tThis defines the suffix "
      "used in output file name.\n",
      "-df\tDrizzle Factor\n",
      "-gr\tGrid Ratio for scheme 3\n",
      "-C\tConserve Flux option ON \n",
      "-Pi\tInput FITS file for relative pixel area map for flux conservation\n",
      "-Po\tOutput FITS file for relative pixel area map for flux conservation\n",
      "-debug\tpixel coordinates in GRF frame for debugging in bicubical interpolation\n",
      "-b\tbmask 'calibration image status' list of files or a FITS file\n",
      "-d\tdmask 'DCE pixel status' list of files or a FITS file\n",
      "-p\tpmask 'hardware status' list of files or a FITS file\n",
      "-tb\tbmask fatal bit template\n",
      "-td\tdmask fatal bit template\n",
      "-tp\tpmask fatal bit template\n",
      "-v\tputs the code in verbose mode\n\n",
  };
  for (const char* line : kLines) std::printf("%s", line);
}
