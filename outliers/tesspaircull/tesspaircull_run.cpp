// tesspaircull's run chain, code tables, defaults and exit.
#include "outliers/common/mosaic_codes.h"
#include "outliers/tesspaircull/tesspaircull.h"
#include "support/module/module_steps.h"
#include "support/output/output_file.h"

namespace {

const std::vector<CodeName>& function_rows() {
  static const std::vector<CodeName> rows = mosaic_function_rows(
      {{0x0A, nullptr}, {0x10, "COPY_HDR"}, {0x18, "KEYWORDS"}, {0x1D, "OUTPUT_FLUXES"}});
  return rows;
}

const std::vector<CodeName>& message_rows() {
  static const std::vector<CodeName> rows =
      mosaic_message_rows({{kTpMsgWriteData, "WRITE_DATA"},
                           {0x09, "UNMATCHED NUMBER OF FILES"},
                           {0x1A, "BAD_HDR_READ"},
                           {0x1F, nullptr}});
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesspaircull";
  s.banner_name = "TESSPAIRCULL";
  s.version = kTesspaircullVersion;
  s.section = "&TESSPAIRCULLIN";
  s.section_compare_length = 0;
  s.functions = mosaic_code_table(function_rows(), "Unknown function.");
  s.messages = mosaic_code_table(message_rows(), "Unknown error");
  s.params = tesspaircull_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = false;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tesspaircull_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesspaircull, tesspaircull_spec())

void tesspaircull_init_const(TesspaircullFiles* files, TesspaircullImages* images,
                             TesspaircullParams* params, ModuleStatus* status) {
  *files = TesspaircullFiles{};
  *images = TesspaircullImages{};
  *params = TesspaircullParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesspaircull_spec().params, module_records(params, files, status));
}

void tesspaircull_exit(TesspaircullImages* images, TesspaircullParams* params,
                       ModuleStatus* status, skyweave::WcsPtr* grf) {
  *images = TesspaircullImages{};
  params->tiles = TileSet{};
  grf->reset();
  module_finish_exit(tesspaircull_spec(), status);
}

int tesspaircull_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tesspaircull_spec());
  TesspaircullFiles files;
  TesspaircullImages images;
  TesspaircullParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesspaircull_init_const(&files, &images, &params, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesspaircull_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) {
    tesspaircull_parse_args(argc, argv, &params, &files, s);
  };
  steps.work = {
      [&](ModuleStatus* s) { grf = tesspaircull_grf_read(&files, s); },
      [&](ModuleStatus* s) { tesspaircull_read_geom(&files, &images, s); },
      [&](ModuleStatus* s) { tesspaircull_get_flist(&files, &images, s); },
      [&](ModuleStatus* s) { tesspaircull_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) { tesspaircull_compute_results(&params, &images, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesspaircull_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesspaircull_exit(&images, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
