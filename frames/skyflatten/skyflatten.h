// skyflatten: gives every row of a point-source table its pixel position
// (Global_X, Global_Y) in a reference frame from its sky position (RA,
// Dec), carries the sky uncertainty ellipse to pixels and drops the rows
// that fall off the frame.
#pragma once

#include <cstddef>

#include "frames/common/source_convert.h"

constexpr double kSkyflattenVersion = 1.8;

// The module's description for the shared set-up.
const SourceConvertSpec& skyflatten_spec();

// The named steps of the run sequence.
void skyflatten_init_const(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_parse_namelist(int argc, char** argv, SourceConvertFiles* files,
                               ModuleStatus* status);
void skyflatten_parse_args(int argc, char** argv, SourceConvertFiles* files,
                           ModuleStatus* status);
void skyflatten_usage();
void skyflatten_rf_read(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_fits_read(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_read_tblhdr(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_compute_results(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_error_handler(ModuleStatus* status);
void skyflatten_exit(SourceConvertRun* run, ModuleStatus* status);
void skyflatten_decode_fcnname(int code, char* text, std::size_t size);
void skyflatten_decode_message(int code, char* text, std::size_t size);

// The whole run; the program's exit code.
int skyflatten_main(int argc, char** argv);
