// The argument step of a pipeline module: the option rules as a table,
// the scan over argv that applies them, and the two failure reports.
#pragma once

#include <cstddef>
#include <vector>

#include "support/module/module_kit.h"

enum class OptionMatch {
  kPrefix,  // the argument begins with the rule's word ("-in" matches "-int")
  kExact,   // the argument is the rule's word
  // Told by length: the argument begins with the word's first two
  // characters and is no longer than the word ("-box" matches "-b",
  // "-bo", "-box" and "-bxy").
  kAtMost,
  // Told by a later character: the argument begins with the word's first
  // two characters, is at least as long as the word, and holds the word's
  // last character at the same place ("-boxx" matches "-bqqx" and
  // "-boxxy", not "-boxy").
  kCharAt,
};

enum class OptionValue {
  kNone,            // takes no value; only sets `given`
  kSwitch,          // takes no value; int field := 1
  kToggle,          // takes no value; int field := 1 - field
  kString,          // next argument copied whole into a char field of `size`
  kInt,             // next argument read like "%d" into int
  kFloat,           // like "%f" into float
  kDouble,          // like "%lf" into double
  kIntPair,         // the next two arguments like "%d" into field, field2
  kUnknownConsume,  // prints "<prefix>_parse_args: unknown argument\n" and
                    // consumes the next argument
};

// One option rule. Rules are tried in order; the first match applies. An
// argument that matches no rule is skipped silently when some rule shares
// its second character (a known option with an unknown variant), else it
// prints "<prefix>_parse_args: unknown argument\n". Neither consumes a value.
struct OptionRule {
  const char* word;
  OptionMatch match;
  OptionValue value;
  void* field = nullptr;
  std::size_t size = 0;    // bytes of a string field
  void* field2 = nullptr;  // second field of kIntPair
  int* given = nullptr;    // set to 1 when the option took effect
};

// What the scan found beyond the fields it wrote.
struct ArgsScan {
  bool syntax_error = false;
};

// module_scan_args: applies `rules` to argv[1 ..] in order.
//   A bare word (not beginning with '-'), a value option without its value
//   (for kIntPair the first value is still read), and a string value longer
//   than its field (nothing stored) are syntax errors; the scan goes on.
//   A number value with no leading number ("abc") leaves its field
//   unchanged, prints "<prefix>_parse_args: value of <option> is not a
//   number: <text>\n" and is a syntax error too; "3.5" for an int reads 3.
ArgsScan module_scan_args(const ModuleSpec& spec, int argc, char** argv,
                          const std::vector<OptionRule>& rules);

// module_args_syntax_error: prints "parse_args: command line syntax
// error\n", the usage text of spec.params and sets (args function << 16) |
// syntax message.
void module_args_syntax_error(const ModuleSpec& spec, ModuleStatus* status);

// module_args_incomplete: prints "Error in command line arguments; required
// input not complete.\n\n", the usage text of spec.params and sets (args
// function << 16) | required message.
void module_args_incomplete(const ModuleSpec& spec, ModuleStatus* status);
