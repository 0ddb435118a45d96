// The pipeline-module run chain written once: banner, set-up steps that
// always run, work steps under the inherited-status rule, decoded error
// report with processor time, exit policy.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "support/common/processor_seconds.h"  // module_processor_seconds
#include "support/module/module_kit.h"

using ModuleStep = std::function<void(ModuleStatus*)>;

// The steps of one module in calling order. init, parse_namelist and
// parse_args always run (parse_args may replace the namelist's code); each
// work step runs only while the code is 0; error_handler and exit_step
// always run.
struct ModuleSteps {
  ModuleStep init;
  ModuleStep parse_namelist;
  ModuleStep parse_args;
  std::vector<ModuleStep> work;
  ModuleStep error_handler;
  ModuleStep exit_step;
};

// module_print_banner: prints "Pipeline Module <NAME> Version %2.1f\n", then
// "Processing time " with the local date and time in the 24-character
// calendar form and its newline, then "\n".
void module_print_banner(const ModuleSpec& spec);

// module_run_chain: runs `steps` over `status` as described at ModuleSteps,
// after install_output_cleanup (support/output), so that SIGINT, SIGTERM
// and SIGHUP remove the outputs not yet complete. Missing (empty) steps are
// passed over. Result: status->code afterwards.
int module_run_chain(const ModuleSteps& steps, ModuleStatus* status);

// module_decode: writes the name of `code` from `table` (its `unknown`
// text when no row holds the code) into text[0 .. size-1], NUL-terminated.
// Given: size >= 1.
void module_decode(const CodeTable& table, int code, char* text, std::size_t size);

// module_message_part / module_function_part: the two halves of a status
// code as the error handler shows them (the message without the 0x1000
// FITS-library mark when spec.handler_strips_fits_flag is set).
int module_message_part(const ModuleSpec& spec, int code);
int module_function_part(int code);

// module_error_handler: for a non-zero code prints
//   "<prefix> Error Message      0x%04x: %s.\n"
//   "<prefix> Error in Function  0x%04x: %s.\n"
// then always "Time = %5.3f seconds\n" and, with verbose on,
// "<prefix>_error_handler: Exception Handler finished.\n".
void module_error_handler(const ModuleSpec& spec, const ModuleStatus* status);

// module_finish_exit: the exit step's end: applies spec.exit_policy to the
// code (non-zero becomes 64, or stays) and, with verbose on, prints
// "<prefix>_exit: Memory Deallocated.\n". Freeing is the module's part.
void module_finish_exit(const ModuleSpec& spec, ModuleStatus* status);

// module_print_exit_code: prints "exit code %d\n"; returns the code for the
// program's one exit path.
int module_print_exit_code(const ModuleStatus* status);
