// tessveto's run chain, code tables, defaults and exit.
#include <cstdio>

#include "outliers/common/mosaic_codes.h"
#include "outliers/tessveto/tessveto.h"
#include "support/module/module_steps.h"
#include "support/output/output_file.h"

namespace {

// tesscull's function table with tessveto's differences.
const std::vector<CodeName>& function_rows() {
  static const std::vector<CodeName> rows = mosaic_function_rows({
      {0x04, "GRF_UPDATE"},
      {0x05, "READ_MASK"},
      {0x08, "GRFS_READ"},
      {0x09, "READ_COVG"},
      {0x0A, nullptr},
      {0x13, "GEOM_TRANS"},
      {0x15, "COPY_HDR"},
      {0x17, "MAT_INVERT"},
      {0x18, "KEYWORDS"},
      {0x1D, "OUTPUT_FLUXES"},
  });
  return rows;
}

// tesscull's message table with tessveto's differences.
const std::vector<CodeName>& message_rows() {
  static const std::vector<CodeName> rows = mosaic_message_rows({
      {0x03, nullptr},
      {0x05, "PROJECTION_FAILS"},
      {0x08, "TWO_PLANE_ERROR"},
      {0x09, nullptr},
      {0x1A, "WRITE_DATA"},
      {0x1D, nullptr},
      {0x1E, "MISSING_COLUMN in input GRFS "},
      {0x1F, "COV MAP ARRAY OUT OF BOUND"},
      {0x20, "BAD_HDR_READ"},
      {0x21, "UNMATCHED KEYWORDS"},
  });
  return rows;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessveto";
  s.banner_name = "TESSVETO";
  s.version = kTessvetoVersion;
  s.section = "&TESSVETOIN";
  s.section_compare_length = 0;
  s.functions = mosaic_code_table(function_rows(), "Unknown function.");
  s.messages = mosaic_code_table(message_rows(), "Unknown error");
  s.params = tessveto_param_rows();
  s.syntax_error_ends_args = true;
  s.namelist_read_error_newline = true;
  s.list_line_end = ListLineEnd::kStripNewline;
  s.long_list_line = LongListLine::kRefuse;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessveto_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessveto, tessveto_spec())

void tessveto_init_const(TessvetoParams* params, TessvetoFiles* files, TessvetoLists* lists,
                         ModuleStatus* status) {
  *params = TessvetoParams{};
  *files = TessvetoFiles{};
  *lists = TessvetoLists{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tessveto_spec().params, module_records(params, files, status));
  params->coverage_thresh = 1.5;
}

void tessveto_exit(TessvetoLists* lists, ModuleStatus* status) {
  *lists = TessvetoLists{};
  module_finish_exit(tessveto_spec(), status);
}

int tessveto_main(int argc, char** argv) {
  skyweave::install_output_cleanup();
  module_print_banner(tessveto_spec());
  TessvetoParams params;
  TessvetoFiles files;
  TessvetoLists lists;
  TessvetoWork work;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessveto_init_const(&params, &files, &lists, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessveto_parse_namelist(argc, argv, &params, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessveto_parse_args(argc, argv, &params, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tessveto_get_flist(&params, &files, &lists, s); },
      [&](ModuleStatus* s) { tessveto_compute_results(&params, &files, &lists, &work, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessveto_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessveto_exit(&lists, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
