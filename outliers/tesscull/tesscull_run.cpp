// tesscull's run chain, code tables, defaults and exit.
#include <cstring>

#include "outliers/common/mosaic_codes.h"
#include "outliers/tesscull/tesscull.h"
#include "support/module/module_steps.h"
#include "support/output/output_file.h"

namespace {

const std::vector<CodeName>& function_rows() {
  static const std::vector<CodeName> rows = mosaic_function_rows({});
  return rows;
}

// The base table, with the message of a failed pixel write.
const std::vector<CodeName>& message_rows() {
  static const std::vector<CodeName> rows = mosaic_message_rows({{kTcMsgWriteData, "WRITE_DATA"}});
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesscull";
  s.banner_name = "TESSCULL";
  s.version = kTesscullVersion;
  s.section = "&TESSCULLIN";
  s.section_compare_length = 0;
  s.functions = mosaic_code_table(function_rows(), "Unknown function.");
  s.messages = mosaic_code_table(message_rows(), "Unknown error");
  s.params = tesscull_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = false;
  s.fits_name_is_single_image = false;
  return s;
}

// Exact comparisons: "-n" and "-box" as whole arguments.
void scan_section_flags(int argc, char** argv, TesscullParams* p) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") == 0) p->namelist_flag = 1;
    if (std::strcmp(argv[i], "-box") == 0) p->box_section = 1;
  }
}

}  // namespace

const ModuleSpec& tesscull_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesscull, tesscull_spec())

void tesscull_init_const(TesscullFiles* files, TesscullFrames* frames, TesscullWorkNames* names,
                         TesscullParams* params, ModuleStatus* status) {
  *files = TesscullFiles{};
  *frames = TesscullFrames{};
  *names = TesscullWorkNames{};
  *params = TesscullParams{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesscull_spec().params, module_records(params, files, status));
}

void tesscull_exit(TesscullFrames* frames, TesscullParams* params, ModuleStatus* status,
                   skyweave::WcsPtr* grf) {
  *frames = TesscullFrames{};
  params->tiles = TileSet{};
  params->written.clear();
  grf->reset();
  module_finish_exit(tesscull_spec(), status);
}

int tesscull_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tesscull_spec());
  TesscullFiles files;
  TesscullFrames frames;
  TesscullWorkNames names;
  TesscullParams params;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) {
    tesscull_init_const(&files, &frames, &names, &params, s);
    scan_section_flags(argc, argv, &params);
  };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesscull_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesscull_parse_args(argc, argv, &params, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { grf = tesscull_grf_read(&params, &files, s); },
      [&](ModuleStatus* s) { tesscull_read_geom(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesscull_get_flist(&params, &files, &frames, s); },
      [&](ModuleStatus* s) { tesscull_tile_geom(&params, s, grf.get()); },
      [&](ModuleStatus* s) {
        tesscull_compute_results(&params, &files, &frames, &names, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesscull_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesscull_exit(&frames, &params, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
