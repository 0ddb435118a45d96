// planetosky: gives every row of a point-source table its sky position
// (RA, Dec) from its pixel position (X, Y) in a reference frame, and
// carries the pixel uncertainty ellipse to the sky.
#pragma once

#include <cstddef>

#include "frames/common/source_convert.h"

constexpr double kPlanetoskyVersion = 2.0;

// The module's description for the shared set-up.
const SourceConvertSpec& planetosky_spec();

// The named steps of the run sequence.
void planetosky_init_const(SourceConvertRun* run, ModuleStatus* status);
void planetosky_parse_namelist(int argc, char** argv, SourceConvertFiles* files,
                               ModuleStatus* status);
void planetosky_parse_args(int argc, char** argv, SourceConvertFiles* files,
                           ModuleStatus* status);
void planetosky_usage();
void planetosky_rf_read(SourceConvertRun* run, ModuleStatus* status);
void planetosky_fits_read(SourceConvertRun* run, ModuleStatus* status);
void planetosky_read_tblhdr(SourceConvertRun* run, ModuleStatus* status);
void planetosky_compute_results(SourceConvertRun* run, ModuleStatus* status);
void planetosky_error_handler(ModuleStatus* status);
void planetosky_exit(SourceConvertRun* run, ModuleStatus* status);
void planetosky_decode_fcnname(int code, char* text, std::size_t size);
void planetosky_decode_message(int code, char* text, std::size_t size);

// The whole run; the program's exit code.
int planetosky_main(int argc, char** argv);
