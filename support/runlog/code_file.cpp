/*
 * Reads and writes the text tables that name status codes. A scan pulls tokens from an open
 * stream, takes a name and a value after each one beginning with #, and sets a flag for each name
 * found. Writing puts functions before messages, which the scan depends on, since it accepts a
 * message only once a function has matched.
 */
#include "support/runlog/code_file.h"

#include <cstdlib>

namespace skyweave::runlog {

namespace {

// The next blank-separated token of `file`; false at the end of the file.
bool read_token(std::FILE* file, std::string* token) {
  token->clear();
  int c = std::fgetc(file);
  while (c != EOF && (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
    c = std::fgetc(file);
  }
  while (c != EOF && !(c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v')) {
    token->push_back(static_cast<char>(c));
    c = std::fgetc(file);
  }
  return !token->empty();
}

unsigned hexadecimal_value(const std::string& word) {
  // The mask keeps the low 32 bits where unsigned long is wider, so 1FFFFFFFF becomes FFFFFFFF.
  return static_cast<unsigned>(std::strtoul(word.c_str(), nullptr, 16) & 0xFFFFFFFFul);
}

}  // namespace

CodeNames scan_code_names(std::FILE* file, unsigned message, unsigned function) {
  CodeNames names;
  std::string token, name, value_word;
  while (!names.have_message && read_token(file, &token)) {
    if (token[0] != '#') continue;
    // An entry cut short by the end of the file is dropped, and names found earlier are still
    // returned.
    if (!read_token(file, &name) || !read_token(file, &value_word)) break;
    const unsigned value = hexadecimal_value(value_word);
    if (!names.have_function && (value >> 16) == function) {
      names.function_name = name;
      names.have_function = true;
    }
    if (names.have_function && value == message) {
      names.message_name = name;
      names.have_message = true;
    }
  }
  return names;
}

bool write_code_file(std::FILE* out, const CodeFileTable& table) {
  bool ok = std::fprintf(out, "/* %s */\n", table.title) > 0;
  for (std::size_t i = 0; i < table.function_count; ++i) {
    // After a failed write, ok short-circuits the remaining prints.
    ok = ok && std::fprintf(out, "#define %s 0x%06X\n", table.functions[i].name,
                            table.functions[i].value) > 0;
  }
  for (std::size_t i = 0; i < table.message_count; ++i) {
    ok = ok && std::fprintf(out, "#define %s 0x%04X\n", table.messages[i].name,
                            table.messages[i].value) > 0;
  }
  return ok;
}

}  // namespace skyweave::runlog
