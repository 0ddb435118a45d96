// tessdepth's parameters: one row each (namelist key, option, default,
// usage and echo line) and the namelist and argument steps over them.
// The rows stand in the order of the usage text; -p has no namelist key and
// no usage line.
#include "coadd/tessdepth/tessdepth.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace {

using P = ModuleParam;
using T = TessdepthParams;
using F = TessdepthFiles;

constexpr ModuleParam kRows[] = {
    P::namelist_file("-n", module_field<&F::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n"),
    P::value("GRF_IN", "-f", module_field<&F::grf_in>)
        .required()
        .usage("-f \tfilename defining the GRF input table \n")
        .echo(3, "GRF Input Table File = \t%s\n"),
    P::value("GEOM_IN", "-g", module_field<&F::geom_in>)
        .required()
        .usage("-g \tfilename defining the Geometry input table \n")
        .echo(4, "Image Geom Input Table File = \t%s\n"),
    P::value("TILE_TBL", "-to", module_field<&F::tile_tbl>)
        .required()
        .usage("-to\tOutput table file with tiles info w.r.t GRF  \n")
        .echo(7, "Tile Output Table File = \t%s\n"),
    P::value("TILEMAX_X", "-tx", module_field<&T::tilemax_x>)
        .usage("-tx\ttile size in x-direction  \n")
        .echo(5, "Input TileMax_X  = %f\n"),
    P::value("TILEMAX_Y", "-ty", module_field<&T::tilemax_y>)
        .usage("-ty\ttile size in y-direction  \n")
        .echo(6, "Input TileMax_Y  = %f\n"),
    P::value("PREFIX", "-o", module_field<&T::prefix>)
        .initially("covg")
        .usage("-o\tprefix used to define the names of output images\n")
        .echo(2, "Ouput Image Prefix = \t%s\n"),
    P::flag(nullptr, "-p", module_field<&T::pipeline_extras>),
    P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
        .usage("-v\tputs the code in verbose mode\n\n")
        .echo(8, "I_Verbose = \t\t\t%d\n"),
};

}  // namespace

ModuleParams tessdepth_param_rows() { return make_param_table(kRows); }

void tessdepth_parse_namelist(int argc, char** argv, TessdepthParams* params,
                              TessdepthFiles* files, ModuleStatus* status) {
  module_read_namelist(tessdepth_spec(), module_records(params, files, status), argc, argv,
                       status);
}

void tessdepth_parse_args(int argc, char** argv, TessdepthParams* params, TessdepthFiles* files,
                          ModuleStatus* status) {
  auto complete = [&](const ModuleArgs& a) {
    return a.seen("-n") || (a.seen("-f") && a.seen("-g") && a.seen("-to"));
  };
  module_parse_args(tessdepth_spec(), module_records(params, files, status), argc, argv, complete,
                    status);
}
