// specgrid's run chain, code tables, defaults, error report and exit.
#include "frames/specgrid/specgrid.h"
#include "support/module/module_steps.h"

namespace {

const CodeName kFunctions[] = {
    {0x00, "No function"},     {0x01, "EXEC"},           {0x02, "INIT_CONSTANTS"},
    {0x03, "INIT"},            {0x04, "GRF_UPDATE"},     {0x05, "READ_TABLE"},
    {0x06, "GET_FLIST"},       {0x0A, "INNER_PROD"},     {0x0B, "SSORTP"},
    {0x11, "COMPUTE_RESULTS"}, {0x14, "READ_DATA"},      {0x16, "INIT_ALLOCATE"},
    {0x17, "TILE_GEOM"},       {0x18, "KEYWORDS"},       {0x1B, "FILEN_KEYWORDS"},
    {0x1C, "NAMELIST"},        {0x1D, "OUTPUT_FLUXES"},  {0x1E, "OUTPUT_MAGS"},
    {0x1F, "OUTPUT"},          {0x20, "PARSE_ARGS"},
};

const CodeName kMessages[] = {
    {0x00, "No Exceptions"},
    {0x03, "NOT_A_NUMBER"},
    {0x06, "MISSING_KEYWORD"},
    {0x07, "WRONG PIXEL SIZE INPUT"},
    {0x09, "DATA_READ"},
    {0x10, "FILE_READ"},
    {0x11, "FOPEN_FAILED"},
    {0x12, "COULDNOTREAD"},
    {0x13, "NO_ARGS"},
    {0x14, "REQ_ARGS_INCOMP"},
    {0x15, "BAD_FITS_HDR"},
    {0x16, "BAD_KEYWORD_READ"},
    {0x17, "INCRT_ARRAY"},
    {0x18, "CL_ARGS_INCRT"},
    {0x19, "INCRT_PARAMS"},
    {0x1A, "BAD_HDR_READ"},
    {0x1B, "UNMATCHED KEYWORD VALUE"},
    {0x1C, "PROJECTION_FAILS"},
    {0x1D, "UNMATCHED_LIST"},
    {0x20, "FITSOPEN_FAILED"},
    {0x71, "MALLOC_FAILED"},
};

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "specgrid";
  // The banner has two blanks before "Version".
  s.banner_name = "SPECGRID ";
  s.version = kSpecgridVersion;
  s.section = "&SPECGRID";
  s.functions = make_code_table(kFunctions, "Unknown function.");
  s.messages = make_code_table(kMessages, "Unknown error");
  s.params = specgrid_param_rows();
  s.syntax_error_ends_args = true;
  s.fits_name_is_single_image = false;
  return s;
}

}  // namespace

const ModuleSpec& specgrid_spec() {
  static const ModuleSpec spec = make_spec();
  return spec;
}

MODULE_NAMED_STEPS(specgrid, specgrid_spec())

void specgrid_init_const(SpecgridFiles* files, SpecgridOptions* opts, SpecgridLists* lists,
                         ModuleStatus* status) {
  *files = SpecgridFiles{};
  *opts = SpecgridOptions{};
  *lists = SpecgridLists{};
  *status = ModuleStatus{0, 0};
  module_set_defaults(specgrid_spec().params, module_records(files, opts, status));
}

void specgrid_exit(SpecgridLists* lists, SpecgridResults* results, ModuleStatus* status) {
  *lists = SpecgridLists{};
  results->off.ra = {};
  results->off.colat = {};
  results->on.ra = {};
  results->on.colat = {};
  module_finish_exit(specgrid_spec(), status);
}

int specgrid_main(int argc, char** argv) {
  module_print_banner(specgrid_spec());
  SpecgridFiles files;
  SpecgridOptions opts;
  SpecgridLists lists;
  SpecgridResults results;
  ModuleStatus status;
  ModuleSteps steps;
  steps.init = [&](ModuleStatus* s) { specgrid_init_const(&files, &opts, &lists, s); };
  steps.parse_namelist = [&](ModuleStatus* s) {
    specgrid_parse_namelist(argc, argv, &files, &opts, s);
  };
  steps.parse_args = [&](ModuleStatus* s) { specgrid_parse_args(argc, argv, &files, &opts, s); };
  steps.work = {
      [&](ModuleStatus* s) { specgrid_get_flist(&files, &lists, s); },
      [&](ModuleStatus* s) { specgrid_compute_results(&files, &opts, &lists, &results, s); },
  };
  steps.error_handler = [&](ModuleStatus* s) { specgrid_error_handler(s); };
  steps.exit_step = [&](ModuleStatus* s) { specgrid_exit(&lists, &results, s); };
  module_run_chain(steps, &status);
  return module_print_exit_code(&status);
}
