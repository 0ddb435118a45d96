// Writes a program's message-code file from its code table, which the
// program's table source defines as skyweave::runlog::kProgramCodeFile.
// Built once per program (see skyweave_message_code_file).
#include <cstdio>

#include "support/runlog/code_file.h"

namespace skyweave::runlog {
extern const CodeFileTable kProgramCodeFile;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  const bool written = skyweave::runlog::write_code_file(out, skyweave::runlog::kProgramCodeFile);
  const bool closed = std::fclose(out) == 0;
  return written && closed ? 0 : 1;
}
