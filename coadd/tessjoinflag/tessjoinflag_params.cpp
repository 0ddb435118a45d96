// tessjoinflag's parameters: one row each (namelist key, option, default,
// usage and echo line) and the namelist and argument steps over them.
// Options are told apart by their second character alone.
#include <cstdio>

#include "coadd/tessjoinflag/tessjoinflag.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using F = TessjoinflagFiles;

constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo("Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo("GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table or the ist of input images\n")
        .echo("Image Geom Input Table File = \t%s\n"),
    P::value("IMAGE_OUT_FITS", "-o", module_field<&F::image_out>)
        .required()
        .usage("-o \tOutput FITS Filename  \n\n")
        .echo("Output Image File = \t%s\n")
        .echo_if_named(),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo("I_Verbose = \t\t\t%d\n"),
};

}  // namespace

ModuleParams tessjoinflag_param_rows() { return make_param_table(kRows); }

void tessjoinflag_parse_namelist(int argc, char** argv, TessjoinflagParams* params,
                                 TessjoinflagFiles* files, ModuleStatus* status) {
  module_read_namelist(tessjoinflag_spec(), module_records(params, files, status), argc, argv,
                       status);
}

// With -n nothing is required on the command line; without it -f, -g and
// -o must all be there.
void tessjoinflag_parse_args(int argc, char** argv, TessjoinflagParams* params,
                             TessjoinflagFiles* files, ModuleStatus* status) {
  auto complete = [](const ModuleArgs& a) {
    return a.seen("-n") || (a.seen("-f") && a.seen("-g") && a.seen("-o"));
  };
  module_parse_args(tessjoinflag_spec(), module_records(params, files, status), argc, argv,
                    complete, status);
}
