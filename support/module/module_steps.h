// The set-up steps of a pipeline module written once over its ModuleSpec
// and parameter rows: the namelist step, the argument step with its common
// tail (scan, syntax error, required-input check, verbose echo), and the
// named decode, error-handler and usage steps every module has.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "support/module/module_kit.h"
#include "support/module/module_params.h"
#include "support/module/module_run.h"

// module_read_namelist: the namelist step over the rows: the file named
// with the kNamelistFile row's option goes into that row's field, and the
// section's items into the fields of the rows with a key; keys of no row
// ("Comment" among them) are passed over (see module_parse_namelist for
// the messages and codes).
//   marker  section marker; null: spec.section
void module_read_namelist(const ModuleSpec& spec, const ModuleRecords& records, int argc,
                          char** argv, ModuleStatus* status, const char* marker = nullptr);

// What the argument scan found.
struct ModuleArgs {
  bool syntax_error = false;
  ModuleParams params;
  std::vector<int> taken;  // per row: its option took effect

  // seen: true when the row with option `word` took effect on the command
  // line (a value option only when its value was read). A word of no row
  // is a fault of the module: throws std::logic_error.
  bool seen(const char* word) const;
};

// The module's required-input check: false when the input is incomplete.
// It runs after a syntax error unless syntax_error_ends_args ends the step, and
// may adjust values and print its warnings when it passes.
using ModuleArgsCheck = std::function<bool(const ModuleArgs&)>;

// module_parse_args: the argument step over the rows, in this order:
//   1. the options are applied (module_scan_args over the rows' rules); a
//      row's given flag is set when its option took effect;
//   2. a syntax error prints "parse_args: command line syntax error\n" and
//      the usage and sets (args function << 16) | syntax message; the step
//      ends there when spec.syntax_error_ends_args;
//   3. when `complete` says no, "Error in command line arguments; required
//      input not complete.\n\n" and the usage, (args function << 16) |
//      required message, and the step ends;
//   4. with verbose on, the echo of the rows (module_print_echo).
void module_parse_args(const ModuleSpec& spec, const ModuleRecords& records, int argc,
                       char** argv, const ModuleArgsCheck& complete, ModuleStatus* status);

// MODULE_NAMED_STEPS(name, spec): defines the module's named steps that
// are the kit's own, for a `spec` expression of type const ModuleSpec&:
//   void name_decode_fcnname(int code, char* text, std::size_t size);
//   void name_decode_message(int code, char* text, std::size_t size);
//   void name_error_handler(ModuleStatus* status);
//   void name_usage();
// The module's header declares them (with any default size it offers).
#define MODULE_NAMED_STEPS(name, spec)                                 \
  void name##_decode_fcnname(int code, char* text, std::size_t size) { \
    module_decode((spec).functions, code, text, size);                 \
  }                                                                    \
  void name##_decode_message(int code, char* text, std::size_t size) { \
    module_decode((spec).messages, code, text, size);                  \
  }                                                                    \
  void name##_error_handler(ModuleStatus* status) {                    \
    module_error_handler((spec), status);                              \
  }                                                                    \
  void name##_usage() { module_print_usage((spec).params); }
