// tesssum's parameters: the "&TESSSUMIN" key table and the option table
// over the kit, the checks of the argument step, the usage text and the
// verbose echo. Every parameter of the module is declared in this file.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "coadd/tesssum/tesssum.h"
#include "support/module/module_args.h"
#include "support/module/module_namelist.h"

namespace {

// Which options of the command line itself the required-input check sees.
struct SeenOnCommandLine {
  int namelist = 0, grf = 0, geom = 0, tile_tbl = 0, tile_img = 0;
};

NamelistKey str(const char* key, char* field, std::size_t size, int* given = nullptr) {
  return NamelistKey{key, KeyConversion::kString, field, size, given};
}

std::vector<NamelistKey> tesssum_keys(TesssumParams* p, TesssumFiles* f, ModuleStatus* s) {
  return {
      NamelistKey{"Comment", KeyConversion::kIgnore, nullptr},
      str("PREFIX", p->prefix, sizeof p->prefix),
      str("GRF_IN", f->grf_in, sizeof f->grf_in),
      str("GEOM_IN", f->geom_in, sizeof f->geom_in),
      str("TILE_TBL", f->tile_tbl, sizeof f->tile_tbl),
      str("TILE_IMG", f->tile_img, sizeof f->tile_img),
      NamelistKey{"TILEMAX_X", KeyConversion::kFloat, &p->tilemax_x},
      NamelistKey{"TILEMAX_Y", KeyConversion::kFloat, &p->tilemax_y},
      str("IMAGE_UNC_FNAMES_IN", f->unc_in, sizeof f->unc_in),
      NamelistKey{"USE_UNC", KeyConversion::kInt, &p->use_unc},
      str("IMAGE_UNC_FNAMES_OUT", f->unc_out, sizeof f->unc_out),
      str("IMAGE_STD_UNC_FNAMES_OUT", f->std_unc_out, sizeof f->std_unc_out, &p->std_unc),
      str("IMAGE_COV_FNAMES_IN", f->cov_in, sizeof f->cov_in),
      str("INTEG_TIME_KWD", p->integ_time_kwd, sizeof p->integ_time_kwd, &p->time_weight),
      NamelistKey{"verbose", KeyConversion::kInt, &s->verbose},
  };
}

OptionRule text(const char* word, char* field, std::size_t size, int* given = nullptr,
                OptionMatch match = OptionMatch::kPrefix) {
  return OptionRule{word, match, OptionValue::kString, field, size, nullptr, given};
}

// Tried in order: the first rule whose word starts the argument applies.
// A word that no rule takes is ignored silently when its second character
// is one of these options' (-integ, -ux, -tq), else reported as unknown.
std::vector<OptionRule> tesssum_rules(TesssumParams* p, TesssumFiles* f, ModuleStatus* s,
                                      SeenOnCommandLine* seen) {
  using V = OptionValue;
  const OptionMatch exact = OptionMatch::kExact;
  return {
      text("-c", f->cov_in, sizeof f->cov_in),
      text("-f", f->grf_in, sizeof f->grf_in, &seen->grf),
      text("-g", f->geom_in, sizeof f->geom_in, &seen->geom),
      text("-n", f->namelist, sizeof f->namelist, &seen->namelist),
      text("-o", p->prefix, sizeof p->prefix),
      text("-int_time", p->integ_time_kwd, sizeof p->integ_time_kwd, &p->time_weight, exact),
      OptionRule{"-p", OptionMatch::kPrefix, V::kSwitch, &p->pipeline_extras},
      OptionRule{"-tx", OptionMatch::kPrefix, V::kFloat, &p->tilemax_x},
      OptionRule{"-ty", OptionMatch::kPrefix, V::kFloat, &p->tilemax_y},
      text("-to", f->tile_tbl, sizeof f->tile_tbl, &seen->tile_tbl),
      text("-tu", f->unc_out, sizeof f->unc_out),
      text("-ti", f->tile_img, sizeof f->tile_img, &seen->tile_img),
      text("-ts", f->std_unc_out, sizeof f->std_unc_out, &p->std_unc),
      text("-u", f->unc_in, sizeof f->unc_in, nullptr, exact),
      OptionRule{"-uu", OptionMatch::kPrefix, V::kSwitch, &p->use_unc},
      OptionRule{"-v", OptionMatch::kPrefix, V::kToggle, &s->verbose},
  };
}

void tesssum_echo(const TesssumParams* p, const TesssumFiles* f) {
  const char* e = "tesssum_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", e, f->namelist);
  std::printf("%sInput Unc Files List = \t%s\n", e, f->unc_in);
  std::printf("%sInput Cov Files List = \t%s\n", e, f->cov_in);
  std::printf("%sOutput Unc Tiles List = \t%s\n", e, f->unc_out);
  std::printf("%sOutput Std Unc Tiles List = \t%s\n", e, f->std_unc_out);
  std::printf("%sOuput Image Prefix, length = \t%s %d\n", e, p->prefix,
              static_cast<int>(std::strlen(p->prefix)));
  std::printf("%sGRF Input Table File = \t%s\n", e, f->grf_in);
  std::printf("%sImage Geom Input Table File = \t%s\n", e, f->geom_in);
  std::printf("%sTile Output Table File = \t%s\n", e, f->tile_tbl);
  std::printf("%sTile_Img Output File = \t%s\n", e, f->tile_img);
  std::printf("%sInput TileMax_X  = %f\n", e, p->tilemax_x);
  std::printf("%sInput TileMax_Y  = %f\n", e, p->tilemax_y);
}

// The keyword name in upper case (keyword names match whatever their case);
// false at the first character that no keyword name holds.
bool upper_case_keyword(char* name) {
  for (char* c = name; *c != '\0'; ++c) {
    *c = static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    const bool allowed = (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '_' ||
                         *c == '-';
    if (!allowed) return false;
  }
  return name[0] != '\0';
}

}  // namespace

void tesssum_parse_namelist(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                            ModuleStatus* status) {
  module_parse_namelist(tesssum_spec(), argc, argv, tesssum_keys(params, files, status),
                        files->namelist, sizeof files->namelist, status);
}

void tesssum_parse_args(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                        ModuleStatus* status) {
  const ModuleSpec& spec = tesssum_spec();
  SeenOnCommandLine seen;
  const ArgsScan scan =
      module_scan_args(spec, argc, argv, tesssum_rules(params, files, status, &seen));
  if (scan.syntax_error) {
    module_args_syntax_error(spec, tesssum_usage, status);
    return;
  }
  const bool complete = seen.grf && seen.geom && seen.tile_tbl && seen.tile_img;
  if (!seen.namelist && !complete) {
    module_args_incomplete(spec, tesssum_usage, status);
    return;
  }
  if (files->unc_out[0] != '\0' && files->unc_in[0] == '\0') {
    std::printf("Unc Fits are missing; required input not complete.\n\n");
    tesssum_usage();
    status->code = module_code(spec.args_function, spec.required_message);
    return;
  }
  if (status->verbose) tesssum_echo(params, files);
  if (params->time_weight && !upper_case_keyword(params->integ_time_kwd)) {
    std::printf("\nKeyword must be input in upper case\n\n");
    status->code = module_code(spec.args_function, spec.syntax_message);
    return;
  }
  if (status->verbose) {
    if (params->time_weight) {
      std::printf("tesssum_parse_args: Integration Time Keyword = %s\n", params->integ_time_kwd);
    }
    std::printf("tesssum_parse_args: I_Verbose = \t\t\t%d\n", status->verbose);
  }
}

void tesssum_usage() {
  static const char* const kLines[] = {
      "Usage:\n\n",
      "Required arguments:\n",
      "-n\tnamelist filename\n",
      "-f \tfilename defining the GRF input table \n",
      "-g \tfilename defining the Geometry input table \n",
      "-to\tOutput table file with tiles info  \n",
      "-ti\tOutput file with tile-image info \n \n",
      "Optional arguments:\n",
      "-tx\ttile size in x-direction  \n",
      "-ty\ttile size in y-direction  \n",
      "-tu\ttile unc img list file    \n",
      "-ts\ttile std unc img list file    \n",
      "-uu\toption to use input uncs in the computation of coadded images.\n",
      "-u\tfilename containing the list of input uncertainty images.\n",
      "\tThis is required if '-uu' is specified.\n",
      "-c\tfilename containing the list of input coverage images\n",
      "-int_time\toption to define integration time keyword in upper case\n",
      "-o\tprefix used to define the names of output images\n",
      "-p\tadditional output in FITS header for skyweave pipeline\n",
      "-v\tputs the code in verbose mode\n\n",
  };
  for (const char* line : kLines) std::printf("%s", line);
}
