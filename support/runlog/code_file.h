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
