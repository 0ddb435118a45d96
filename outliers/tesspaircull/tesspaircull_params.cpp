// tesspaircull's parameters: one row each, the namelist and argument steps
// over them, the rule that at least one sharing limit is given, and the
// verbose echo.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TesspaircullParams;
using F = TesspaircullFiles;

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

// Any word beginning with -m counts as a given limit, whatever follows.
bool limit_word_given(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-m", 2) == 0) return true;
  }
  return false;
}

void echo(const TesspaircullParams* p, const TesspaircullFiles* f, const ModuleStatus* s) {
  const char* w = "tesspaircull_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", w, f->namelist);
  std::printf("%sOuput Image Prefix, length = \t%s %d\n", w, p->prefix,
              static_cast<int>(std::strlen(p->prefix)));
  std::printf("%sGRF Input Table File = \t%s\n", w, f->grf_in);
  std::printf("%sImage Geom Input Table File = \t%s\n", w, f->geom_in);
  std::printf("%sInput MaxOutlierFrac  = %f\n\n", w, p->max_outl_frac);
  std::printf("%sInput MaxOutlierImage  = %d\n\n", w, p->max_outl_image);
  std::printf("%sInput TileMax_X  = %f\n", w, static_cast<double>(p->tile_xsiz));
  std::printf("%sInput TileMax_Y  = %f\n", w, static_cast<double>(p->tile_ysiz));
  if (p->output_names != 0) {
    std::printf("%sOutput File names List = \t%s\n", w, f->out_list);
    if (std::strcmp(p->prefix, "dualoutlier") != 0) {
      std::printf("Warning: Prefix value will be disregarded. Output file names in the list "
                  "will be used.\n");
    }
  }
  std::printf("%sInput TileMax_Y  = %f\n", w, static_cast<double>(p->tile_ysiz));
  std::printf("%sI_Verbose = \t\t\t%d\n", w, s->verbose);
}

}  // namespace

ModuleParams tesspaircull_param_rows() { return make_param_table(kRows); }

void tesspaircull_parse_namelist(int argc, char** argv, TesspaircullParams* params,
                                 TesspaircullFiles* files, ModuleStatus* status) {
  module_read_namelist(tesspaircull_spec(), module_records(params, files, status), argc, argv,
                       status);
}

void tesspaircull_parse_args(int argc, char** argv, TesspaircullParams* params,
                             TesspaircullFiles* files, ModuleStatus* status) {
  const ModuleSpec& spec = tesspaircull_spec();
  // A limit of 0 or less is off, so a negative MAX_OUTL_IMAGE is no limit.
  auto complete = [&](const ModuleArgs& a) {
    const bool named =
        a.seen("-n") || (a.seen("-f") && a.seen("-g") && limit_word_given(argc, argv));
    return named && (!std::isnan(params->max_outl_frac) || params->max_outl_image > 0);
  };
  module_parse_args(spec, module_records(params, files, status), argc, argv, complete, status);
  if (status->code == 0 && status->verbose) echo(params, files, status);
}
