// tesssumflag's run chain, code tables, defaults, error report and exit.
#include <cstdio>

#include "coadd/tesssumflag/tesssumflag.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_steps.h"
#include "support/output/output_file.h"

namespace {

const std::vector<CodeName>& function_rows() {
  static const std::vector<CodeName> rows = mosaic_function_rows(
      {{0x08, nullptr}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  return rows;
}

const std::vector<CodeName>& message_rows() {
  static const std::vector<CodeName> rows = mosaic_message_rows({
      {0x04, nullptr},
      {0x05, nullptr},
      {0x08, nullptr},
      {0x09, "UNMATCHED NUMBER OF FILES"},
      {0x1A, "BAD_HDR_READ"},
      {0x1D, nullptr},
      {0x1E, "WRITE_DATA"},
      {0x1F, nullptr},
      {0x20, "FITSOPEN_FAILED"},
  });
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesssumflag";
  s.banner_name = "TESSSUMFLAG";
  s.version = kTesssumflagVersion;
  s.section = "&TESSSUMFLAGIN";
  s.section_compare_length = 0;  // the section name's own length
  s.functions = mosaic_code_table(function_rows(), "Unknown function.");
  s.messages = mosaic_code_table(message_rows(), "Unknown error");
  s.params = tesssumflag_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tesssumflag_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesssumflag, tesssumflag_spec())

void tesssumflag_init_const(TesssumflagFiles* files, TesssumflagFrames* frames,
                            TesssumflagParams* params, ModuleStatus* status) {
  *files = TesssumflagFiles{};
  *frames = TesssumflagFrames{};
  *params = TesssumflagParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesssumflag_spec().params, module_records(params, files, status));
}

void tesssumflag_exit(TesssumflagFrames* frames, TesssumflagParams* params, ModuleStatus* status,
                      skyweave::WcsPtr* grf) {
  *frames = TesssumflagFrames{};
  params->tiles = TileSet{};
  params->plane_bits.clear();
  grf->reset();
  module_finish_exit(tesssumflag_spec(), status);
}

int tesssumflag_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tesssumflag_spec());
  TesssumflagFiles files;
  TesssumflagFrames frames;
  TesssumflagNames names;
  TesssumflagParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesssumflag_init_const(&files, &frames, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesssumflag_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesssumflag_parse_args(argc, argv, &params, &files, s);
  };
  steps.work = {
      [&](ModuleStatus* s) { grf = tesssumflag_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tesssumflag_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesssumflag_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) {
        tesssumflag_compute_results(&params, &files, &frames, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesssumflag_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesssumflag_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
