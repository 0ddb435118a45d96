// Pipeline namelist items: one comma-separated piece of a namelist
// section ("name = value") split into its name and its value text, and the
// copy routine the pipeline modules use to store string values.
//
// Dialect of an item (the module cuts the section at commas and hands over
// each piece, normally starting with the blank or newline that followed the
// comma):
//   - the item's first character is never looked at (it is the separator);
//   - name: the text before the first '=', every blank and newline dropped;
//   - value: the text after the first '=', leading blanks skipped; a value
//     in single quotes is unquoted ('' stands for one quote, text after the
//     closing quote is ignored); otherwise the whole rest, trailing blanks
//     and newlines included;
//   - comment item: first non-blank character after the first is '#'; the
//     name is empty and the value is the text after the '#';
//   - an item without '=' gives an empty name and an empty value.
#pragma once

#include <cstddef>
#include <string>

// Room of a module's name and string-value fields (255 characters + NUL).
constexpr std::size_t kTessNameFieldSize = 256;

// tess_parse_namelist_str: splits one namelist item into name and value.
//   Given:    item        NUL-terminated item text (may be empty, not null)
//             name_size   bytes available at `name` (>= 1), normally
//                         kTessNameFieldSize
//             value_size  bytes available at `value` (>= 1); strlen(item)+1
//                         always suffices
//   Returned: name        the name, NUL-terminated, never longer than
//                         name_size-1 characters
//             value       the value text, NUL-terminated, never longer than
//                         value_size-1 characters
//   Result:   0  name and value complete
//             1  the name or the value did not fit its buffer; both are
//                still terminated, holding what fitted. The modules treat a
//                positive result as a namelist read error (0x1C0012).
int tess_parse_namelist_str(const char* item, char* name, std::size_t name_size,
                            char* value, std::size_t value_size);

// The same over std::string; never truncates, so the result is always 0.
int tess_parse_namelist_str(const std::string& item, std::string& name, std::string& value);

// tess_sscanf: copies src whole into dst (blanks included); `format` is
// accepted for the modules' call sites ("%s", "%[^']") and ignored.
//   Given:    src       NUL-terminated source text
//             format    ignored (may be null)
//             dst_size  bytes available at `dst` (>= 1), normally
//                       kTessNameFieldSize
//   Returned: dst       copy of src, NUL-terminated, at most dst_size-1
//                       characters
//   Result:   1  src copied whole (the modules use it as their "value
//                given" flag)
//             0  src longer than dst_size-1: dst holds the cut copy and the
//                caller must not use it as the value
int tess_sscanf(const char* src, const char* format, char* dst, std::size_t dst_size);
