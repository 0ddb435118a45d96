// What one pipeline module is to the shared run chain: its names, version,
// namelist section, code tables, parameter rows and the few policies in
// which the modules differ. Each module fills one ModuleSpec once; every
// kit function takes it.
//
// A new module declares, and writes, only this:
//   1. its records and one constexpr array of ModuleParam rows over their
//      fields (module_params.h): key, option, form, default, usage, echo;
//   2. its function and message tables, as CodeName arrays;
//   3. one ModuleSpec: names, version, section, make_code_table of both
//      tables, make_param_table of the rows, the policies where it differs;
//      MODULE_NAMED_STEPS(name, spec) in its source then defines
//      name_decode_fcnname, name_decode_message, name_error_handler and
//      name_usage (module_steps.h);
//   4. its steps: init_const clears the records and calls
//      module_set_defaults; parse_namelist is module_read_namelist;
//      parse_args is module_parse_args with the module's required-input
//      check; then its work steps and exit (ending in module_finish_exit),
//      run in order by module_run_chain (module_run.h).
#pragma once

#include <cstddef>

// The status record and code helpers live in a header of their own, so that
// shared readers and methods report failures without the run chain.
#include "support/common/module_status.h"

// One row of a decode table: a function or message code and its name.
struct CodeName {
  int code;
  const char* name;
};

// A decode table as data: its rows and the text for codes without a row.
struct CodeTable {
  const CodeName* rows;
  std::size_t count;
  const char* unknown;
};

template <std::size_t N>
constexpr CodeTable make_code_table(const CodeName (&rows)[N], const char* unknown) {
  return CodeTable{rows, N, unknown};
}

enum class ExitPolicy {
  kSixtyFour,   // any non-zero status ends the process with 64
  kStatusCode,  // the process ends with the status code itself
};

enum class ListLineEnd {
  kStripNewline,  // a line loses its trailing newline, if it has one
  kDropLastChar,  // a line loses its last character, newline or not
};

enum class LongListLine {
  kSplit,   // a line of more than 255 characters is read as several names
  kRefuse,  // such a line stops the list step (COULDNOTREAD), naming list and line
};

// A module's parameter rows (ModuleParam, module_params.h).
struct ModuleParam;
struct ModuleParams {
  const ModuleParam* rows = nullptr;
  std::size_t count = 0;
};

struct ModuleSpec {
  const char* prefix = "";       // step and message prefix: "tesswarp"
  const char* banner_name = "";  // upper-case name in the banner: "TESSWARP"
  double version = 0.0;          // printed with "%2.1f"
  const char* section = "";      // namelist section marker: "&TESSWARPIN"
  // Characters compared at each '&' (strncmp); 0 compares the marker's own
  // length, so a longer word that begins with the marker matches too.
  std::size_t section_compare_length = 0;
  CodeTable functions{nullptr, 0, "Unknown function."};
  CodeTable messages{nullptr, 0, "Unknown error"};
  ModuleParams params;  // namelist keys, options, defaults, usage and echo
  bool handler_strips_fits_flag = true;  // remove 0x1000 before decoding
  ExitPolicy exit_policy = ExitPolicy::kSixtyFour;
  // Function and message codes of the set-up steps.
  int namelist_function = 0x1C;
  int args_function = 0x20;
  int syntax_message = 0x18;
  int required_message = 0x14;
  int list_function = 0x06;
  int count_mismatch_message = 0x04;
  // A syntax error ends the argument step at once, before the checks.
  bool syntax_error_ends_args = false;
  // "Could not read from file %s" ends with a newline.
  bool namelist_read_error_newline = true;
  ListLineEnd list_line_end = ListLineEnd::kStripNewline;
  LongListLine long_list_line = LongListLine::kSplit;
  // A list name whose text after its last '.' is "fits" is one image.
  bool fits_name_is_single_image = true;
};
