// specgrid's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// "-ion" and "-ioff" are told apart by their fourth character; any other
// "-i" word is passed over without a value.
#include "frames/specgrid/specgrid.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using F = SpecgridFiles;
using P = ModuleParam;

constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("IMAGE_ON_FNAMES_IN", "-ion", module_field<&F::on_list>)
        .required()
        .usage("-ion\tfilename defining the list of input on-source FITS \n")
        .echo("Input list of on-source BCD's = \t%s\n"),
    P::value("IMAGE_OFF_FNAMES_IN", "-iof", module_field<&F::off_list>)
        .required()
        .usage("-ioff\tfilename defining the list of input off-source FITS \n")
        .echo("Input list of off-source BCD's = \t%s\n"),
    P::value("GRF_FNAME_OUT", "-o", module_field<&F::out_prefix>)
        .initially("GRF")
        .usage("-o\tPrefix to be used for the names of the output GRFS \n")
        .echo("Output GRF File Prefix \t%s \n"),
    P::value("EDGE", "-e", module_field<&SpecgridOptions::edge>)
        .usage("-e\tvalue of margin in arcsec \n")
        .echo("margin edge e \t%f \n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = \t\t\t%d\n"),
};

}  // namespace

ModuleParams specgrid_param_rows() { return make_param_table(kRows); }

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
