// specgrid's command line: option table over the kit, the required-input
// check, the usage text and the verbose echo.
#include <cstdio>
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "support/module/module_args.h"

namespace {

// Options of the command line itself that the check looks at.
struct SeenOnCommandLine {
  int namelist = 0;
  int on_list = 0;
  int off_list = 0;
};

OptionRule text(const char* word, char* field, int* given = nullptr) {
  return OptionRule{word, OptionMatch::kPrefix, OptionValue::kString, field, kSpecgridName,
                    nullptr, given};
}

// "-ion" and "-ioff" are told apart by their fourth character; any other
// "-i" word is passed over without a value.
std::vector<OptionRule> specgrid_rules(SpecgridFiles* f, SpecgridOptions* o, ModuleStatus* s,
                                       SeenOnCommandLine* seen) {
  return {
      text("-n", f->namelist, &seen->namelist),
      text("-ion", f->on_list, &seen->on_list),
      text("-iof", f->off_list, &seen->off_list),
      text("-o", f->out_prefix),
      OptionRule{"-e", OptionMatch::kPrefix, OptionValue::kDouble, &o->edge},
      OptionRule{"-v", OptionMatch::kPrefix, OptionValue::kToggle, &s->verbose},
  };
}

void specgrid_echo(const SpecgridFiles* f, const SpecgridOptions* o, const ModuleStatus* s) {
  const char* p = "specgrid_parse_args: ";
  std::printf("%sInput Namelist File = \t%s\n", p, f->namelist);
  std::printf("%sInput list of on-source BCD's = \t%s\n", p, f->on_list);
  std::printf("%sInput list of off-source BCD's = \t%s\n", p, f->off_list);
  std::printf("%sOutput GRF File Prefix \t%s \n", p, f->out_prefix);
  std::printf("%smargin edge e \t%f \n", p, o->edge);
  std::printf("%sI_Verbose = \t\t\t%d\n", p, s->verbose);
}

}  // namespace

void specgrid_parse_args(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                         ModuleStatus* status) {
  const ModuleSpec& spec = specgrid_spec();
  SeenOnCommandLine seen;
  ArgsScan scan = module_scan_args(spec, argc, argv, specgrid_rules(files, opts, status, &seen));
  if (scan.syntax_error) {
    module_args_syntax_error(spec, specgrid_usage, status);
    return;
  }
  const bool named = seen.on_list || seen.off_list || seen.namelist;
  if (!named || (files->on_list[0] == '\0' && files->off_list[0] == '\0')) {
    module_args_incomplete(spec, specgrid_usage, status);
    return;
  }
  if (status->verbose) specgrid_echo(files, opts, status);
}

void specgrid_usage() {
  static const char* const kLines[] = {
      "Usage:\n\n",
      "Required arguments:\n",
      "-n\tnamelist filename\n",
      "-ion\tfilename defining the list of input on-source FITS \n",
      "-ioff\tfilename defining the list of input off-source FITS \n",
      "Optional arguments:\n",
      "-o\tPrefix to be used for the names of the output GRFS \n",
      "-e\tvalue of margin in arcsec \n",
      "-v\tputs the code in verbose mode\n\n",
  };
  for (const char* line : kLines) std::printf("%s", line);
}
