// tessshape's command line: option table over the kit, the required-input
// check, the usage text and the verbose echo.
#include <cstdio>
#include <cstring>
#include <vector>

#include "frames/tessshape/tessshape.h"
#include "support/module/module_args.h"

namespace {

// Which options of the command line itself the check looks at.
struct SeenOnCommandLine {
  int namelist = 0;
  int image_list = 0;
  int grf = 0;
};

OptionRule text(const char* word, char* field, std::size_t size, int* given = nullptr,
                OptionMatch match = OptionMatch::kPrefix) {
  return OptionRule{word, match, OptionValue::kString, field, size, nullptr, given};
}
OptionRule number(const char* word, OptionValue kind, void* field) {
  return OptionRule{word, OptionMatch::kPrefix, kind, field};
}

// Tried in order: the first rule whose word starts the argument applies
// (-mask1 and -mask2 only as whole words, before the margin's "-ma").
std::vector<OptionRule> tessshape_rules(TessshapeOptions* o, TessshapeFiles* f, ModuleStatus* s,
                                        SeenOnCommandLine* seen) {
  using V = OptionValue;
  return {
      text("-n", f->namelist, kTessshapeName, &seen->namelist),
      text("-i", f->image_list, kTessshapeName, &seen->image_list),
      text("-u", f->unc_list, kTessshapeName),
      text("-f", f->grf_in, kTessshapeName, &seen->grf),
      text("-o", o->prefix, kTessshapePrefix),
      text("-mask1", f->mask1_list, kTessshapeName, nullptr, OptionMatch::kExact),
      text("-mask2", f->mask2_list, kTessshapeName, nullptr, OptionMatch::kExact),
      number("-ma", V::kInt, &o->margin),
      number("-ms1", V::kFloat, &o->psize_1),
      number("-ms2", V::kFloat, &o->psize_2),
      number("-mr1", V::kFloat, &o->ratio_1),
      number("-mr2", V::kFloat, &o->ratio_2),
      number("-tx", V::kFloat, &o->tilemax_x),
      number("-ty", V::kFloat, &o->tilemax_y),
      OptionRule{"-r", OptionMatch::kPrefix, V::kSwitch, &o->redefine_pointing},
      OptionRule{"-v", OptionMatch::kPrefix, V::kToggle, &s->verbose},
  };
}

void tessshape_echo(const TessshapeOptions* o, const TessshapeFiles* f, const ModuleStatus* s) {
  const char* p = "tessshape_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", p, f->namelist);
  std::printf("%sInput list of BCD's = \t%s\n", p, f->image_list);
  if (f->unc_list[0] != '\0') std::printf("%sInput list of UNC's = \t%s\n", p, f->unc_list);
  if (f->mask1_list[0] != '\0') std::printf("%sInput list of Mask1 = \t%s\n", p, f->mask1_list);
  if (f->mask2_list[0] != '\0') std::printf("%sInput list of Mask2 = \t%s\n", p, f->mask2_list);
  std::printf("%sGRF Input Table File = \t%s\n", p, f->grf_in);
  std::printf("%sOutput Files Prefix, length \t%s %d\n", p, o->prefix,
              static_cast<int>(std::strlen(o->prefix)));
  std::printf("%sInput Mosaic Pixel Size  = %f  %f\n", p, o->psize_1, o->psize_2);
  std::printf("%sInput Mosaic Pixel Ratio  = %f %f\n", p, o->ratio_1, o->ratio_2);
  std::printf("%sInput TileMax_X  = %f\n", p, o->tilemax_x);
  std::printf("%sInput TileMax_Y  = %f\n", p, o->tilemax_y);
  std::printf("%sInput Margin  = %d\n", p, o->margin);
  std::printf("%sI_Verbose = \t\t\t%d\n", p, s->verbose);
}

}  // namespace

void tessshape_parse_args(int argc, char** argv, TessshapeOptions* opts, TessshapeFiles* files,
                          ModuleStatus* status) {
  const ModuleSpec& spec = tessshape_spec();
  SeenOnCommandLine seen;
  ArgsScan scan = module_scan_args(spec, argc, argv, tessshape_rules(opts, files, status, &seen));
  if (scan.syntax_error) {
    module_args_syntax_error(spec, tessshape_usage, status);
    return;
  }
  const bool required = (seen.image_list && seen.grf) || seen.namelist;
  if (!required || files->image_list[0] == '\0') {
    module_args_incomplete(spec, tessshape_usage, status);
    return;
  }
  if (status->verbose) tessshape_echo(opts, files, status);
}

void tessshape_usage() {
  static const char* const kLines[] = {
      "Usage:\n\n",
      "Required arguments:\n",
      "-n\tnamelist filename\n",
      "-i \tfilename defining the list of BCD's \n",
      "-f \tfilename defining the GRF input table \n",
      "Optional arguments:\n",
      "-u \tfilename defining the list of UNCS  \n",
      "-r \tredefine pointing flag  \n",
      "-mask1\tfilename defining the list of Masks  \n",
      "-mask2\tfilename defining the list of another Masks  \n",
      "-ms1\tx value of input pixel sizes \n",
      "-ms2\ty value of input pixel sizes \n",
      "-mr1\tx value of GRF_to_mosaic pixel size ratio\n",
      "-mr2\ty value of GRF_to_mosaic pixel size ratio\n",
      "-margin\tmargin to be added to NAXES of input GRF \n",
      "-tx\ttile size in x-direction  \n",
      "-ty\ttile size in y-direction  \n",
      "-o\tprefix used to define the names of output table files\n",
      "-v\tputs the code in verbose mode\n\n",
  };
  for (const char* line : kLines) std::printf("%s", line);
}
