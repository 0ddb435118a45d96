// The parameter rows the twins share (module kit rows over TwinFiles and
// TwinGrid) and their required-input rule. Each module lists these rows
// among its own, in the order of its usage text; -f and -m options are
// told apart by their third (and fourth) letters through the rows' word
// prefixes.
#pragma once

#include "reproject/common/twin_records.h"
#include "support/module/module_params.h"
#include "support/module/module_steps.h"

namespace twin_rows {

using P = ModuleParam;

inline constexpr ModuleParam kNamelist =
    P::namelist_file("-n", module_field<&TwinFiles::namelist>)
        .required()
        .usage("-n\tnamelist filename\n")
        .echo(1, "Input Namelist File = \t%s\n");
inline constexpr ModuleParam kGrfIn = P::value("GRF_IN", "-fi", module_field<&TwinFiles::grf_in>)
                                          .required()
                                          .usage("-fi\tfilename defining the GRF input table \n")
                                          .echo(5, "Input GRF Table = \t%s\n");
inline constexpr ModuleParam kGrfOut =
    P::value("GRF_OUT", "-fo", module_field<&TwinFiles::grf_out>)
        .usage("-fo\tfilename defining the GRF output table \n")
        .echo(6, "Output GRF Table = \t%s\n");
inline constexpr ModuleParam kPsize1 =
    P::value("PSIZE_1", "-ms1", module_field<&TwinGrid::psize_1>)
        .usage("-ms1 \tx value of input pixel sizes \n")
        .echo(7, "Input Mosaic Pixel Size  = %f %f\n")
        .echo_also(module_field<&TwinGrid::psize_2>);
inline constexpr ModuleParam kPsize2 = P::value("PSIZE_2", "-ms2", module_field<&TwinGrid::psize_2>)
                                           .usage("-ms2 \ty value of input pixel sizes \n");
inline constexpr ModuleParam kRatio1 =
    P::value("RATIO_1", "-mr1", module_field<&TwinGrid::ratio_1>)
        .initially(1.0)
        .usage("-mr1\tx value of GRF_to_mosaic pixel size ratio\n")
        .echo(8, "Input Mosaic Pixel Ratio  = %f %f\n")
        .echo_also(module_field<&TwinGrid::ratio_2>);
inline constexpr ModuleParam kRatio2 = P::value("RATIO_2", "-mr2", module_field<&TwinGrid::ratio_2>)
                                           .initially(1.0)
                                           .usage("-mr2\ty value of GRF_to_mosaic pixel size ratio\n");
inline constexpr ModuleParam kVerbose = P::toggle("verbose", "-v", module_field<&ModuleStatus::verbose>)
                                            .usage("-v\tputs the code in verbose mode\n\n")
                                            .echo(20, "I_Verbose = \t\t\t%d\n");

}  // namespace twin_rows

// twin_command_line_complete: the required input counts only what the
// command line gave: -n, or both -i and -fi.
bool twin_command_line_complete(const ModuleArgs& args);
