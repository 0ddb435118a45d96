// Message-code files: the text files of the ancillary directory that name
// the status codes of a program. Each entry is a word beginning with "#",
// a name and a hexadecimal value; function entries (function code in the
// high 16 bits) come ahead of message entries (the message code itself).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace skyweave::runlog {

// One entry of a program's code table.
struct CodeEntry {
  const char* name;
  unsigned value;
};

// code_entry_value: the value of the entry named `name` among `entries`.
// A name of no entry throws, so that a constant initialised from a
// misspelt name does not compile.
template <std::size_t N>
constexpr unsigned code_entry_value(const CodeEntry (&entries)[N], const char* name) {
  for (const CodeEntry& e : entries) {
    std::size_t i = 0;
    while (e.name[i] != '\0' && e.name[i] == name[i]) ++i;
    if (e.name[i] == name[i]) return e.value;
  }
  throw "no code entry of this name";
}

// A program's code table: function entries, then message entries.
struct CodeFileTable {
  const char* title;  // first line of the file, a comment
  const CodeEntry* functions;
  std::size_t function_count;
  const CodeEntry* messages;
  std::size_t message_count;
};

// The names that one scan of a code file found.
struct CodeNames {
  std::string message_name;
  std::string function_name;
  bool have_message = false;
  bool have_function = false;
};

// scan_code_names: reads `file` as blank-separated tokens. A token that
// begins with "#" is followed by a name and a value (unsigned hexadecimal,
// "0x" allowed, 0 when no number). The first name whose value has the high
// 16 bits `function` is the function name; once it is found, the first name
// (that one included) whose whole value is `message` is the message name,
// and the scan stops. Names are taken whole, whatever their length.
CodeNames scan_code_names(std::FILE* file, unsigned message, unsigned function);

// write_code_file: the title as a comment line, then "#define NAME 0xVALUE"
// per function entry and per message entry, in that order. Returns false
// when writing fails.
bool write_code_file(std::FILE* out, const CodeFileTable& table);

}  // namespace skyweave::runlog
