// specgrid's description: its parameter rows (namelist key, option, default,
// usage and echo line), its code tables and its ModuleSpec, and the kit's
// named steps (decode, error handler, usage) over them.
// The steps and the driver call into this file; it calls back into none
// of them.
//
// "-ion" and "-ioff" are told apart by their fourth character; any other
// "-i" word is passed over without a value.
#include <vector>

#include "frames/specgrid/specgrid.h"
#include "support/module/module_codes.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"
#include "support/module/run_frame_codes.h"

namespace {

using F = SpecgridFiles;
using P = ModuleParam;

// clang-format off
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
// clang-format on

}  // namespace

ModuleParams specgrid_param_rows() { return make_param_table(kRows); }

namespace {

// The tile-grid modules' tables (run_frame_codes.h): the functions as they
// are, the messages with this module's differences.
const CodeTable& messages() {
  // clang-format off
  static const std::vector<CodeName> rows = code_rows_with_changes(run_frame_grid_messages(), {
      {0x02, nullptr},
      {0x10, "FILE_READ"},
      {0x1B, "UNMATCHED KEYWORD VALUE"},
  });
  // clang-format on
  static const CodeTable table = code_table_of(rows, run_frame_grid_messages().unknown);
  return table;
}

ModuleSpec make_spec() {
  ModuleSpec s;
  s.prefix = "specgrid";
  // The banner has two blanks before "Version".
  s.banner_name = "SPECGRID ";
  s.version = kSpecgridVersion;
  s.section = "&SPECGRID";
  s.functions = run_frame_grid_functions();
  s.messages = messages();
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
