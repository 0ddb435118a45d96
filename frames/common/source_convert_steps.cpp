// The set-up steps of the source-table conversion modules and their run
// sequence over the pipeline-module kit.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

#include "frames/common/source_convert.h"
#include "support/module/module_args.h"
#include "support/module/module_namelist.h"
#include "support/module/module_run.h"

void source_convert_init(SourceConvertRun* run, ModuleStatus* status) {
  *run = SourceConvertRun{};
  *status = ModuleStatus{0, 0};
}

void source_convert_usage() {
  std::printf("Usage:\n\n");
  std::printf("Required arguments:\n");
  std::printf("-n\tNamelist filename\n");
  std::printf("-r \tFilename containing the Reference Frame\n");
  std::printf("-i \tFilename containing the input table\n");
  std::printf("-o \tFilename containing the outlput table \n");
  std::printf("Optional arguments:\n");
  std::printf("-v\tPuts the code in verbose mode\n\n");
}

void source_convert_rf_printerr(const char* message, ModuleStatus* status) {
  std::printf("%s\n", message);
  status->code = module_code(kSrcConvFnRefFrame, kSrcConvMsgMissingKeyword);
}

void source_convert_tbl_printerr(const char* message, ModuleStatus* status) {
  std::printf("%s\n", message);
  status->code = module_code(kSrcConvFnReadTable, kSrcConvMsgMissingColumn);
}

void source_convert_parse_namelist(const SourceConvertSpec& spec, int argc, char** argv,
                                   SourceConvertFiles* files, ModuleStatus* status) {
  const std::vector<NamelistKey> keys = {
      {"REF_FRM_IN", KeyConversion::kString, files->ref_frame, kSrcConvName},
      {"TBL_FILE_IN", KeyConversion::kString, files->table_in, kSrcConvName},
      {"TBL_FILE_OUT", KeyConversion::kString, files->table_out, kSrcConvName},
      {"verbose", KeyConversion::kInt, &status->verbose},
      {"Comment", KeyConversion::kIgnore, nullptr},
  };
  module_parse_namelist(spec.module, argc, argv, keys, files->namelist, kSrcConvName, status);
}

void source_convert_parse_args(const SourceConvertSpec& spec, int argc, char** argv,
                               SourceConvertFiles* files, ModuleStatus* status) {
  int given_n = 0, given_r = 0, given_i = 0, given_o = 0;
  auto text = [](const char* word, char* field, int* given) {
    return OptionRule{word, OptionMatch::kPrefix, OptionValue::kString, field, kSrcConvName,
                      nullptr, given};
  };
  const std::vector<OptionRule> rules = {
      text("-n", files->namelist, &given_n),
      text("-r", files->ref_frame, &given_r),
      text("-i", files->table_in, &given_i),
      text("-o", files->table_out, &given_o),
      OptionRule{"-v", OptionMatch::kPrefix, OptionValue::kToggle, &status->verbose},
  };
  const ModuleSpec& m = spec.module;
  if (module_scan_args(m, argc, argv, rules).syntax_error) {
    module_args_syntax_error(m, source_convert_usage, status);
  }
  if (!given_n && (!given_r || !given_i || !given_o)) {
    module_args_incomplete(m, source_convert_usage, status);
    return;
  }
  if (status->verbose) {
    std::printf("%s_parse_args: Input Namelist File = \t%s\n", m.prefix, files->namelist);
    std::printf("%s_parse_args: Input Reference Frame File = \t%s\n", m.prefix, files->ref_frame);
    std::printf("%s_parse_args: Input Table File File = \t%s\n", m.prefix, files->table_in);
    std::printf("%s_parse_args: Output Table File = \t%s\n", m.prefix, files->table_out);
  }
}

bool source_convert_is_fits_frame(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  const char* ext = dot + 1;
  static const char kFits[] = "fits";
  for (int i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != kFits[i]) return false;
  }
  return ext[4] == '\0';
}

int source_convert_main(const ModuleSpec& spec, const SourceConvertSteps& steps, int argc,
                        char** argv) {
  module_print_banner(spec);
  SourceConvertRun run;
  ModuleStatus status;
  ModuleSteps chain;
  chain.init = [&](ModuleStatus* s) { steps.init_const(&run, s); };
  chain.parse_namelist = [&](ModuleStatus* s) { steps.parse_namelist(argc, argv, &run.files, s); };
  chain.parse_args = [&](ModuleStatus* s) { steps.parse_args(argc, argv, &run.files, s); };
  chain.work = {
      [&](ModuleStatus* s) {
        if (source_convert_is_fits_frame(run.files.ref_frame)) {
          steps.fits_read(&run, s);
        } else {
          steps.rf_read(&run, s);
        }
      },
      [&](ModuleStatus* s) { steps.compute_results(&run, s); },
  };
  chain.error_handler = [&](ModuleStatus* s) { steps.error_handler(s); };
  chain.exit_step = [&](ModuleStatus* s) { steps.exit(&run, s); };
  module_run_chain(chain, &status);
  return module_print_exit_code(&status);
}

namespace {

const CodeName kFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},         {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},   {0x05, "READ_TABLE"},
    {0x06, "WRITE_TABLE"},     {0x07, "REF_FRAME_READ"}, {0x08, "COMPUTE_RESULTS"},
    {0x09, "READ_DATA"},       {0x10, "WRITE_DATA"},   {0x11, "NAMELIST"},
    {0x12, "OUTPUT"},          {0x13, "PARSE_ARGS"},   {0x14, "READ_FITS"},
};

}  // namespace

ModuleSpec source_convert_module_spec(const char* prefix, const char* banner, double version,
                                      const char* section, CodeTable messages) {
  ModuleSpec s;
  s.prefix = prefix;
  s.banner_name = banner;
  s.version = version;
  s.section = section;
  s.functions = make_code_table(kFunctions, "Unknown function.");
  s.messages = messages;
  s.handler_strips_fits_flag = false;
  s.namelist_function = kSrcConvFnNamelist;
  s.args_function = kSrcConvFnArgs;
  s.syntax_message = 0x15;
  s.required_message = 0x14;
  return s;
}
