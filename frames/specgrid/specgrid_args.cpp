// specgrid's parameters, one row each (namelist key, option, default,
// usage and echo line), the namelist and argument steps over them and the
// required-input check.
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

void specgrid_parse_namelist(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                             ModuleStatus* status) {
  module_read_namelist(specgrid_spec(), module_records(files, opts, status), argc, argv, status);
}

void specgrid_parse_args(int argc, char** argv, SpecgridFiles* files, SpecgridOptions* opts,
                         ModuleStatus* status) {
  auto complete = [files](const ModuleArgs& args) {
    const bool named = args.seen("-ion") || args.seen("-iof") || args.seen("-n");
    return named && (files->on_list[0] != '\0' || files->off_list[0] != '\0');
  };
  module_parse_args(specgrid_spec(), module_records(files, opts, status), argc, argv, complete,
                    status);
}
