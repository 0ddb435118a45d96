/*
 * Walks the command line once, left to right, and applies to each option the first table rule that
 * matches. A rule writes straight into the caller's fields through its pointers and moves the scan
 * index past the values it takes. Errors do not stop the walk; they collect in one flag, so later
 * options still take effect. The two report functions print the usage text and set a status code
 * for the caller to act on.
 */
#include "support/module/module_args.h"

#include <cstdio>
#include <cstring>

#include "support/header/namelist_item.h"
#include "support/module/module_numbers.h"
#include "support/module/module_params.h"

namespace {

bool rule_matches(const OptionRule& rule, const char* arg) {
  const std::size_t word = std::strlen(rule.word);
  switch (rule.match) {
    case OptionMatch::kExact:
      return std::strcmp(arg, rule.word) == 0;
    case OptionMatch::kAtMost:
      return std::strncmp(arg, rule.word, 2) == 0 && std::strlen(arg) <= word;
    case OptionMatch::kCharAt:
      // The length test must come before the index: it keeps arg[word - 1] inside a short argument
      // such as "-b".
      return std::strncmp(arg, rule.word, 2) == 0 && std::strlen(arg) >= word &&
             arg[word - 1] == rule.word[word - 1];
    case OptionMatch::kPrefix:
      break;
  }
  return std::strncmp(arg, rule.word, word) == 0;
}

const OptionRule* find_rule(const std::vector<OptionRule>& rules, const char* arg) {
  // Table order decides between overlapping words: a prefix rule "-in" placed before "-int" takes
  // both.
  for (const OptionRule& r : rules) {
    if (rule_matches(r, arg)) return &r;
  }
  return nullptr;
}

bool second_character_known(const std::vector<OptionRule>& rules, const char* arg) {
  for (const OptionRule& r : rules) {
    if (r.word[1] == arg[1]) return true;
  }
  return false;
}

// Reads one number value; a text with no leading number (field unchanged)
// is reported and refused, as a value the run cannot use.
bool store_number(const ModuleSpec& spec, const OptionRule& r, const char* text, void* field) {
  bool read = false;
  // The casts rely on the table: void* carries no type, so the field must have the type its value
  // kind names.
  switch (r.value) {
    case OptionValue::kFloat:
      read = module_scan_float(text, static_cast<float*>(field));
      break;
    case OptionValue::kDouble:
      read = module_scan_double(text, static_cast<double*>(field));
      break;
    default:
      read = module_scan_int(text, static_cast<int*>(field));
      break;
  }
  if (!read) {
    std::printf("%s_parse_args: value of %s is not a number: %s\n", spec.prefix, r.word, text);
  }
  return read;
}

// Stores one value; false when it does not parse (field unchanged) or does
// not fit (string); *refused then says the scan must fail.
bool store_value(const ModuleSpec& spec, const OptionRule& r, const char* text, bool* refused) {
  switch (r.value) {
    case OptionValue::kString:
      if (tess_sscanf(text, "%s", static_cast<char*>(r.field), r.size) == 1) return true;
      // A failed copy leaves the cut text in the field. It is emptied so that no later step uses a
      // shortened name; this needs a field of at least one byte.
      static_cast<char*>(r.field)[0] = '\0';
      *refused = true;
      return false;
    case OptionValue::kInt:
    case OptionValue::kIntPair:
    case OptionValue::kFloat:
    case OptionValue::kDouble:
      if (store_number(spec, r, text, r.field)) return true;
      *refused = true;
      return false;
    default:
      return true;
  }
}

// Applies rule r at argv[*i]; advances *i past the values it consumes.
// Result: true on a syntax error.
bool apply_rule(const ModuleSpec& spec, const OptionRule& r, int argc, char** argv, int* i) {
  switch (r.value) {
    case OptionValue::kNone:
      break;
    case OptionValue::kSwitch:
      *static_cast<int*>(r.field) = 1;
      break;
    // Given twice, the option restores the starting value: 0, 1, 0.
    case OptionValue::kToggle:
      *static_cast<int*>(r.field) = 1 - *static_cast<int*>(r.field);
      break;
    case OptionValue::kUnknownConsume:
      std::printf("%s_parse_args: unknown argument\n", spec.prefix);
      if (*i + 1 >= argc) return true;
      ++*i;
      return false;
    case OptionValue::kIntPair: {
      if (*i + 1 >= argc) return true;
      bool refused = false;
      // The second value is read even when the first is refused, so both are consumed. With "3
      // abc" the first field becomes 3, the second keeps its value, `given` stays unset and the
      // result is true.
      bool x_ok = store_value(spec, r, argv[++*i], &refused);
      if (*i + 1 >= argc) return true;
      bool y_ok = store_number(spec, r, argv[++*i], r.field2);
      if (x_ok && y_ok && r.given != nullptr) *r.given = 1;
      return refused || !y_ok;
    }
    default: {
      if (*i + 1 >= argc) return true;
      bool refused = false;
      // The next argument is the value whatever it looks like: "-5" can be a number, and an option
      // word is swallowed.
      bool ok = store_value(spec, r, argv[++*i], &refused);
      if (ok && r.given != nullptr) *r.given = 1;
      return refused;
    }
  }
  if (r.given != nullptr) *r.given = 1;
  return false;
}

}  // namespace

ArgsScan module_scan_args(const ModuleSpec& spec, int argc, char** argv,
                          const std::vector<OptionRule>& rules) {
  ArgsScan scan;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (arg[0] != '-') {
      scan.syntax_error = true;
      continue;
    }
    const OptionRule* rule = find_rule(rules, arg);
    // An unmatched option raises no flag itself, but its value is not skipped: in "-zz 5" the "5"
    // is then met as a bare word and is a syntax error.
    if (rule == nullptr) {
      if (!second_character_known(rules, arg)) {
        std::printf("%s_parse_args: unknown argument\n", spec.prefix);
      }
      continue;
    }
    if (apply_rule(spec, *rule, argc, argv, &i)) scan.syntax_error = true;
  }
  return scan;
}

void module_args_syntax_error(const ModuleSpec& spec, ModuleStatus* status) {
  std::printf("parse_args: command line syntax error\n");
  module_print_usage(spec.params);
  // With the default codes this is (0x20 << 16) | 0x18 = 0x200018.
  status->code = module_code(spec.args_function, spec.syntax_message);
}

void module_args_incomplete(const ModuleSpec& spec, ModuleStatus* status) {
  std::printf("Error in command line arguments; required input not complete.\n\n");
  module_print_usage(spec.params);
  status->code = module_code(spec.args_function, spec.required_message);
}
