// Writes the error-code table file of the class library (errorcodes.h, read
// by the log writer) from the code tables of pixcore/error_codes.h: one
// "#define NAME 0xVALUE" line per entry, function entries first, since the
// log writer finds a message name only after its function's entry. The file
// holds no other "#" word (every such word is read as an entry).
#include <cstdio>

#include "pixcore/error_codes.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "/* Status code names of the class-library tools: function ids, then message ids. */\n");
  for (const auto& entry : pixcore::kFunctionEntries) {
    std::fprintf(out, "#define %s 0x%06X\n", entry.name, static_cast<unsigned>(entry.value));
  }
  for (const auto& entry : pixcore::kMessageEntries) {
    std::fprintf(out, "#define %s 0x%X\n", entry.name, static_cast<unsigned>(entry.value));
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
