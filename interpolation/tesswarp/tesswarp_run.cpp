// tesswarp's run chain, code tables, defaults, error report and exit.
#include "interpolation/tesswarp/tesswarp.h"
#include "support/module/module_steps.h"

namespace {

const CodeName kFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},           {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},     {0x05, "READ_MASK"},
    {0x06, "GET_FLIST"},       {0x08, "GRFS_READ"},      {0x0A, "INNER_PROD"},
    {0x0B, "SSORTP"},          {0x11, "COMPUTE_RESULTS"}, {0x13, "GEOM_TRANS"},
    {0x14, "READ_DATA"},       {0x16, "INIT_ALLOCATE"},  {0x17, "READ_FF_TABLE"},
    {0x18, "KEYWORDS"},        {0x1B, "FILEN_KEYWORDS"}, {0x1C, "NAMELIST"},
    {0x1D, "OUTPUT_FLUXES"},   {0x1E, "OUTPUT_MAGS"},    {0x1F, "OUTPUT"},
    {0x20, "PARSE_ARGS"},
};

const CodeName kMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "TABLE_READ_ERR"},
    {0x04, "UNMATCHED NUMBER OF FILES"},
    {0x05, "PROJECTION_FAILS"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "BAD_KEYWORD_WRITE"},
    {0x08, "TWO_PLANE_ERROR"},
    {0x09, "WCS_IMG"},
    {0x10, "WCS_REF"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "BAD_FITS_HDR"},
    {0x16, "BAD_KEYWORD_READ"},
    {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},
    {0x19, "INCRT_PARAMS"},
    {0x1A, "WRONG_PIX_INP"},
    {0x1B, "BIT_ERROR"},
    {0x1C, "UNMATCHED DIMS IN INPUT FITS FILES"},
    {0x1E, "MISSING_COLUMN in input GRF "},
    {0x71, "MALLOC_FAILED"},
};

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tesswarp";
  s.banner_name = "TESSWARP";
  s.version = kTesswarpVersion;
  s.section = "&TESSWARPIN";
  s.functions = make_code_table(kFunctions, "Unknown function.");
  s.messages = make_code_table(kMessages, "Unknown error");
  s.params = tesswarp_param_rows();
  return s;
}

}  // namespace

const ModuleSpec& tesswarp_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tesswarp, tesswarp_spec())

void tesswarp_init_const(TesswarpFiles* files, TesswarpLists* lists, TesswarpFrameNames* frame,
                         TesswarpOptions* opts, ModuleStatus* status) {
  *files = TesswarpFiles{};
  *lists = TesswarpLists{};
  *frame = TesswarpFrameNames{};
  *opts = TesswarpOptions{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tesswarp_spec().params, module_records(opts, files, status));
  opts->frame_index = -1;
}

void tesswarp_exit(TesswarpLists* lists, TesswarpOptions* opts, ModuleStatus* status,
                   skyweave::WcsPtr* grf) {
  *lists = TesswarpLists{};
  opts->bmask.clear();
  opts->dmask.clear();
  opts->pmask.clear();
  opts->crval1_per_frame.clear();
  grf->reset();
  module_finish_exit(tesswarp_spec(), status);
}

int tesswarp_main(int argc, char** argv) {
  module_print_banner(tesswarp_spec());
  TesswarpFiles files;
  TesswarpLists lists;
  TesswarpFrameNames frame;
  TesswarpOptions opts;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tesswarp_init_const(&files, &lists, &frame, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tesswarp_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tesswarp_parse_args(argc, argv, &opts, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tesswarp_get_flist(&opts, &files, &lists, &frame, s); },
      [&](ModuleStatus* s) { tesswarp_check_outputs(&opts, &files, &lists, s); },
      [&](ModuleStatus* s) {
        if (opts.grf_named) tesswarp_grf_update(&opts, &files, &lists, s, &grf);
      },
      [&](ModuleStatus* s) {
        tesswarp_compute_results(&opts, &files, &lists, &frame, s, grf.get());
      },
  };
  steps.error_handler = [&](ModuleStatus* s) { tesswarp_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tesswarp_exit(&lists, &opts, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
