// tesscarve's parameters as kit rows, in the order of its usage text, and
// its two required-input checks. Options are told by their second
// character; -r works though the usage text does not list it.
#include <cstdio>

#include "reproject/tesscarve/tesscarve.h"
#include "support/module/module_args.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using O = TesscarveOptions;
using F = TesscarveFiles;
using I = TesscarveImage;

constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRFs input table \n")
        .echo(4, "GRF Input Table File = \t%s\n"),
    P::value("FITS_IMAGE_IN", "-i", module_field<&I::input>)
        .usage("-i \tfilename containing the input FITS images data.\n")
        .echo(2, "Input Image FITS File = \t%s\n"),
    P::value("IMAGE_OUT_PRE", "-o", module_field<&O::prefix>)
        .initially("split")
        .usage("-o\tprefix to be used with output filenames\n")
        .echo(3, "Ouput Image Prefix, length = \t%s %d\n")
        .echo_length(),
    P::value("GEOMTBL", "-g", module_field<&F::geomtbl>)
        .usage("-g \tfilename defining the Geometry output table \n"),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(5, "I_Verbose = \t\t\t%d\n"),
    P::flag("REDEFINE_POINTING", "-r", module_field<&O::redefine_pointing>),
};

}  // namespace

ModuleParams tesscarve_param_rows() { return make_param_table(kRows); }

void tesscarve_parse_namelist(int argc, char** argv, TesscarveOptions* opts,
                              TesscarveFiles* files, TesscarveImage* image,
                              ModuleStatus* status) {
  module_read_namelist(tesscarve_spec(), module_records(opts, files, image, status), argc, argv,
                       status);
}

// The command line must name a namelist or a table; then the table's name
// must be known from one of them.
void tesscarve_parse_args(int argc, char** argv, TesscarveOptions* opts, TesscarveFiles* files,
                          TesscarveImage* image, ModuleStatus* status) {
  const ModuleSpec& spec = tesscarve_spec();
  const int incomplete = module_code(spec.args_function, spec.required_message);
  auto complete = [](const ModuleArgs& args) { return args.seen("-n") || args.seen("-f"); };
  module_parse_args(spec, module_records(opts, files, image, status), argc, argv, complete,
                    status);
  if (status->code == incomplete) return;
  if (files->grf_in[0] == '\0') {
    std::printf("Error in Namelist Parameters; required input not complete.\n\n");
    tesscarve_usage();
    status->code = incomplete;
    return;
  }
  opts->image_mode = image->input[0] != '\0' ? 1 : 0;
}
