// tessdepth's run chain, code tables, defaults, error report and exit.
#include <cstdio>

#include "coadd/tessdepth/tessdepth.h"
#include "outliers/common/mosaic_codes.h"
#include "support/module/module_steps.h"
#include "support/output/output_file.h"

namespace {

const std::vector<CodeName>& function_rows() {
  static const std::vector<CodeName> rows = mosaic_function_rows(
      {{0x0A, nullptr}, {0x0B, "COPY_HDR"}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  return rows;
}

// 0x02 names the failed pixel write of a coverage tile.
const std::vector<CodeName>& message_rows() {
  static const std::vector<CodeName> rows = mosaic_message_rows({
      {0x02, "WRITE_DATA"},
      {0x08, nullptr},
      {0x09, "UNMATCHED NUMBER OF FILES"},
      {0x1A, "BAD_HDR_READ"},
      {0x1D, nullptr},
      {0x1F, nullptr},
  });
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessdepth";
  s.banner_name = "TESSDEPTH";
  s.version = kTessdepthVersion;
  s.section = "&TESSDEPTHIN";
  s.section_compare_length = 0;  // the section name's own length
  s.functions = mosaic_code_table(function_rows(), "Unknown function.");
  s.messages = mosaic_code_table(message_rows(), "Unknown error");
  s.params = tessdepth_param_rows();
  s.syntax_error_ends_args = true;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessdepth_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessdepth, tessdepth_spec())

void tessdepth_init_const(TessdepthFiles* files, TessdepthFrames* frames,
                          TessdepthParams* params, ModuleStatus* status) {
  *files = TessdepthFiles{};
  *frames = TessdepthFrames{};
  *params = TessdepthParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tessdepth_spec().params, module_records(params, files, status));
}

void tessdepth_exit(TessdepthFrames* frames, TessdepthParams* params, ModuleStatus* status,
                    skyweave::WcsPtr* grf) {
  *frames = TessdepthFrames{};
  params->tiles = TileSet{};
  params->extras = PipelineExtras{};
  grf->reset();
  module_finish_exit(tessdepth_spec(), status);
}

int tessdepth_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tessdepth_spec());
  TessdepthFiles files;
  TessdepthFrames frames;
  TessdepthParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessdepth_init_const(&files, &frames, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessdepth_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tessdepth_parse_args(argc, argv, &params, &files, s);
  };
  steps.work = {
      [&](ModuleStatus* s) { grf = tessdepth_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tessdepth_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tessdepth_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) { tessdepth_compute_results(&params, &files, &frames, s, grf.get()); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessdepth_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessdepth_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
