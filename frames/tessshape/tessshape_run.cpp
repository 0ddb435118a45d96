// tessshape's run chain, code tables, defaults, error report and exit.
#include "frames/tessshape/tessshape.h"
#include "support/module/module_steps.h"

namespace {

const CodeName kFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},          {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},    {0x05, "READ_GEOM"},
    {0x06, "GET_FLIST"},       {0x0A, "INNER_PROD"},    {0x0B, "SSORTP"},
    {0x11, "COMPUTE_RESULTS"}, {0x13, "GEOM_TRANS"},    {0x14, "READ_DATA"},
    {0x16, "INIT_ALLOCATE"},   {0x17, "TILE_GEOM"},     {0x18, "KEYWORDS"},
    {0x1B, "FILEN_KEYWORDS"},  {0x1C, "NAMELIST"},      {0x1D, "OUTPUT_FLUXES"},
    {0x1E, "OUTPUT_MAGS"},     {0x1F, "OUTPUT"},        {0x20, "PARSE_ARGS"},
};

const CodeName kMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "NOT_A_NUMBER"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "WRONG PIXEL SIZE INPUT"},
    {0x09, "WCS_IMG"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "BAD_FITS_HDR"},
    {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},
    {0x19, "INCRT_PARAMS"},
    {0x1A, "BAD_HDR_READ"},
    {0x1B, "TWO_PLANE_ERROR"},
    {0x1C, "PROJECTION_FAILS"},
    {0x1D, "UNMATCHED_LIST"},
    {0x20, "FITSOPEN_FAILED"},
    {0x71, "MALLOC_FAILED"},
};

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "tessshape";
  s.banner_name = "TESSSHAPE";
  s.version = kTessshapeVersion;
  s.section = "&TESSSHAPEIN";
  s.functions = make_code_table(kFunctions, "Unknown function.");
  s.messages = make_code_table(kMessages, "Unknown error");
  s.params = tessshape_param_rows();
  s.syntax_error_ends_args = true;
  s.count_mismatch_message = 0x1D;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& tessshape_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(tessshape, tessshape_spec())

void tessshape_init_const(TessshapeFiles* files, TessshapeLists* lists, TessshapeOptions* opts,
                          ModuleStatus* status) {
  *files = TessshapeFiles{};
  *lists = TessshapeLists{};
  *opts = TessshapeOptions{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(tessshape_spec().params, module_records(opts, files, status));
}

void tessshape_exit(TessshapeLists* lists, TessshapeOptions* opts, ModuleStatus* status,
                    skyweave::WcsPtr* grf) {
  *lists = TessshapeLists{};
  opts->tiles = TileSet{};
  grf->reset();
  module_finish_exit(tessshape_spec(), status);
}

int tessshape_main(int argc, char** argv) {
  module_print_banner(tessshape_spec());
  TessshapeFiles files;
  TessshapeLists lists;
  TessshapeOptions opts;
  ModuleStatus status;
  skyweave::WcsPtr grf;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { tessshape_init_const(&files, &lists, &opts, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    tessshape_parse_namelist(argc, argv, &opts, &files, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { tessshape_parse_args(argc, argv, &opts, &files, s); };
  steps.work = {
      [&](ModuleStatus* s) { tessshape_get_flist(&opts, &files, &lists, s); },
      [&](ModuleStatus* s) { tessshape_check_outputs(&opts, &files, s); },
      [&](ModuleStatus* s) { tessshape_grf_update(&opts, &files, s, &grf); },
      [&](ModuleStatus* s) { tessshape_compute_results(&opts, &files, &lists, s, grf.get()); },
  };
  steps.error_handler = [&](ModuleStatus* s) { tessshape_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { tessshape_exit(&lists, &opts, s, &grf); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
