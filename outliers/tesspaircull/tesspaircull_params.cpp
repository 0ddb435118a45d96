// tesspaircull's namelist and argument steps over its parameter rows
// (tesspaircull_description.cpp), the rule that at least one sharing limit is
// given, and the verbose echo.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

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
      std::printf(
          "Warning: Prefix value will be disregarded. Output file names in the list "
          "will be used.\n");
    }
  }
  std::printf("%sInput TileMax_Y  = %f\n", w, static_cast<double>(p->tile_ysiz));
  std::printf("%sI_Verbose = \t\t\t%d\n", w, s->verbose);
}

}  // namespace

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
