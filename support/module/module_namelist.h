// The namelist step of a pipeline module: finds the namelist file named
// with -n, its section, cuts the section at commas and stores each known
// item through the module's key table.
#pragma once

#include <cstddef>
#include <vector>

#include "support/module/module_kit.h"

enum class KeyConversion {
  kString,    // copied whole into a char field of `size` bytes
  kInt,       // like atoi: the leading integer (into int)
  kDouble,    // like atof: the leading number (into double)
  kFloat,     // like atof, stored in single precision (into float)
  kTruncInt,  // like atof, truncated toward zero (into int)
              // (a number key whose value has no leading number is refused)
  kIgnore,    // accepted and ignored ("Comment")
};

// One namelist key: exact, case-sensitive name, its conversion, the field
// it writes (string fields: `size` bytes) and an optional flag set to 1
// when the key is read.
struct NamelistKey {
  const char* key;
  KeyConversion conversion;
  void* field;
  std::size_t size = 0;
  int* given = nullptr;
};

// module_namelist_name: the namelist file named on the command line: the
// argument after the last one whose first two characters are "-n". "-n" as
// the last argument prints "<prefix>_parse_namelist: -n
// <input_namelist_fname> missing argument\n" and is passed over.
//   Returned: name (size bytes), empty when none or when the name does not
//             fit (the argument step reports that one as a syntax error)
void module_namelist_name(const ModuleSpec& spec, int argc, char** argv, char* name,
                          std::size_t size);

// module_find_section: offset just past the section marker in `text`
// (length `length`), or -1 when the section is missing: no '&' starts the
// marker (compared over spec.section_compare_length characters, or the
// marker's length) with the marker ending before the end of the text.
long module_find_section(const ModuleSpec& spec, const char* marker, const char* text,
                         std::size_t length);

// module_apply_item: stores one parsed item through `keys`. Unknown names
// are ignored. Result: 0, 1 when a string value is longer than its field,
// or 2 when a number key's value has no leading number ("abc", empty);
// nothing is stored then.
int module_apply_item(const std::vector<NamelistKey>& keys, const char* name, const char* value);

// module_parse_namelist: the whole namelist step.
//   Given:    argc, argv  the command line
//             keys        the module's key table
//             marker      section marker; null: spec.section
//   Returned: name        the namelist file's name (size bytes), "" if none
//             status      code: with no argument at all 0x13 in the namelist
//                         function; 0x11 file cannot be opened; 0x12 file
//                         empty or unreadable, section missing, item
//                         rejected (a name or value too long for its field,
//                         a number key's value with no leading number);
//                         unchanged without a namelist (optional)
// Prints the module's namelist messages; with verbose on (after reading)
// "<prefix>_parse_namelist: Namelist File = \t%s\n".
void module_parse_namelist(const ModuleSpec& spec, int argc, char** argv,
                           const std::vector<NamelistKey>& keys, char* name, std::size_t size,
                           ModuleStatus* status, const char* marker = nullptr);
