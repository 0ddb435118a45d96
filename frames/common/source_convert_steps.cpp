// The set-up steps of the source-table conversion modules and their run
// sequence over the pipeline-module kit.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "frames/common/source_convert.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using F = SourceConvertFiles;
using P = ModuleParam;

// The parameters both modules share, in the order of the usage text.
// clang-format off
constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tNamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("REF_FRM_IN", "-r", module_field<&F::ref_frame>)
        .required()
        .usage("-r \tFilename containing the Reference Frame\n")
        .echo("Input Reference Frame File = \t%s\n"),
    P::value("TBL_FILE_IN", "-i", module_field<&F::table_in>)
        .required()
        .usage("-i \tFilename containing the input table\n")
        .echo("Input Table File File = \t%s\n"),
    P::value("TBL_FILE_OUT", "-o", module_field<&F::table_out>)
        .required()
        .usage("-o \tFilename containing the outlput table \n")
        .echo("Output Table File = \t%s\n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tPuts the code in verbose mode\n\n"),
};
// clang-format on

}  // namespace

// Assigning freshly built values replaces whatever an earlier run left in either structure, so
// this has to come before any step that stores file names or a code.
void source_convert_init(SourceConvertRun* run, ModuleStatus* status) {
  *run = SourceConvertRun{};
  *status = ModuleStatus{0, 0};
}

// Records the code but neither returns a verdict nor stops the run, so a caller can report several
// missing keywords in a row and test the status once afterwards.
void source_convert_rf_printerr(const char* message, ModuleStatus* status) {
  std::printf("%s\n", message);
  status->code = module_code(kSrcConvFnRefFrame, kSrcConvMsgMissingKeyword);
}

// Works like source_convert_rf_printerr for the table step: recognise_columns calls it once for
// each absent position column and its caller then looks at the status code.
void source_convert_tbl_printerr(const char* message, ModuleStatus* status) {
  std::printf("%s\n", message);
  status->code = module_code(kSrcConvFnReadTable, kSrcConvMsgMissingColumn);
}

void source_convert_parse_namelist(const SourceConvertSpec& spec, int argc, char** argv,
                                   SourceConvertFiles* files, ModuleStatus* status) {
  module_read_namelist(spec.module, module_records(files, status), argc, argv, status);
}

void source_convert_parse_args(const SourceConvertSpec& spec, int argc, char** argv,
                               SourceConvertFiles* files, ModuleStatus* status) {
  // The command line is enough with -n alone or with -r, -i and -o together; "-r grf.tbl -i
  // in.tbl" is incomplete. With -n the names themselves are not checked here, so a namelist that
  // names nothing only fails later, when the frame is opened.
  auto complete = [](const ModuleArgs& args) {
    return args.seen("-n") || (args.seen("-r") && args.seen("-i") && args.seen("-o"));
  };
  module_parse_args(spec.module, module_records(files, status), argc, argv, complete, status);
}

// Looks at the last extension only, in any letter case: "grid.FITS" is a FITS frame, while
// "grf.fits.gz" yields "gz" and is read as a table.
bool source_convert_is_fits_frame(const char* name) {
  const char* dot = std::strrchr(name, '.');
  if (dot == nullptr) return false;
  const char* ext = dot + 1;
  static const char kFits[] = "fits";
  // A shorter extension is handled by the early return: for "fi" the terminator differs from 't'
  // at i = 2, so nothing beyond the end of the name is read.
  for (int i = 0; i < 4; ++i) {
    if (std::tolower(static_cast<unsigned char>(ext[i])) != kFits[i]) return false;
  }
  // Four letters have matched by now, so ext[4] is at the latest the terminator; the test turns
  // away longer extensions such as "fitsx".
  return ext[4] == '\0';
}

int source_convert_main(const ModuleSpec& spec, const SourceConvertSteps& steps, int argc,
                        char** argv) {
  module_print_banner(spec);
  SourceConvertRun run;
  ModuleStatus status;
  ModuleSteps chain;
  // The chain hands its steps nothing but a status, so these lambdas supply the run and the
  // arguments. They capture locals by reference, which holds because the chain is run before this
  // function returns.
  chain.init = [&](ModuleStatus* s) { steps.init_const(&run, s); };
  chain.parse_namelist = [&](ModuleStatus* s) { steps.parse_namelist(argc, argv, &run.files, s); };
  chain.parse_args = [&](ModuleStatus* s) { steps.parse_args(argc, argv, &run.files, s); };
  chain.work = {
      [&](ModuleStatus* s) {
        // The reader is chosen inside the step, not while the chain is built, because ref_frame is
        // still unset until the namelist and argument steps have filled it.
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

// clang-format off
const CodeName kFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},         {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},   {0x05, "READ_TABLE"},
    {0x06, "WRITE_TABLE"},     {0x07, "REF_FRAME_READ"}, {0x08, "COMPUTE_RESULTS"},
    {0x09, "READ_DATA"},       {0x10, "WRITE_DATA"},   {0x11, "NAMELIST"},
    {0x12, "OUTPUT"},          {0x13, "PARSE_ARGS"},   {0x14, "READ_FITS"},
};
// clang-format on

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
  s.params = make_param_table(kRows);
  s.handler_strips_fits_flag = false;
  s.namelist_function = kSrcConvFnNamelist;
  s.args_function = kSrcConvFnArgs;
  // Both numbers need an entry in the caller's message table: the codes test expects 0x14 to
  // decode as REQ_ARGS_INCOMP and 0x15 as CL_ARGS_INCRT in both modules.
  s.syntax_message = 0x15;
  s.required_message = 0x14;
  return s;
}
