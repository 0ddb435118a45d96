// A program that links the output writer's core and the line writer and
// nothing else, as the report tools do, for the tests of what they need: it
// writes one text output through OutputStream (one free-format line), or
// with -u replaces an existing file in place through OutputFile::begin_update.
//   output_core_probe [-u] <target> <text>
#include <cstdio>
#include <cstring>
#include <string>

#include "support/lines/line_writer.h"
#include "support/output/output_file.h"
#include "support/output/output_stream.h"

namespace {

bool write_new(const std::string& target, const char* text, std::string* error) {
  skyweave::OutputStream out;
  if (!out.open(target, error)) return false;
  skyweave::lines::LineWriter line(out.get());
  line.text(text).end_line();
  return line.ok() && out.commit(error);
}

bool replace_in_place(const std::string& target, const char* text, std::string* error) {
  skyweave::OutputFile out;
  if (!out.begin_update(target, error)) return false;
  std::FILE* f = std::fopen(out.temp_path().c_str(), "w");
  const bool written = f != nullptr && std::fputs(text, f) >= 0;
  if (f == nullptr || std::fclose(f) != 0 || !written) {
    *error = target + ": not written";
    return false;
  }
  return out.commit(error);
}

}  // namespace

int main(int argc, char** argv) {
  const bool update = argc == 4 && std::strcmp(argv[1], "-u") == 0;
  if (argc != (update ? 4 : 3)) {
    std::fputs("usage: output_core_probe [-u] <target> <text>\n", stderr);
    return 2;
  }
  skyweave::install_output_cleanup();
  std::string error;
  const bool ok =
      update ? replace_in_place(argv[2], argv[3], &error) : write_new(argv[1], argv[2], &error);
  if (!ok) std::fprintf(stderr, "%s\n", error.c_str());
  return ok ? 0 : 1;
}
