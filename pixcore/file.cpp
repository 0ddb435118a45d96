#include "pixcore/file.h"

#include <cstring>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"

namespace pixcore {

namespace {

constexpr const char* kNotOpen = "trying to read file that isn't open";

// Reads one line of `stream` into `line` (at most `max` characters, the rest
// of a longer line skipped) without its newline. False at the end of file.
bool read_bounded_line(FILE* stream, char* line, int max) {
  int c = std::fgetc(stream);
  if (c == EOF) return false;
  int n = 0;
  while (c != EOF && c != '\n') {
    if (n < max) line[n++] = static_cast<char>(c);
    c = std::fgetc(stream);
  }
  line[n] = '\0';
  return true;
}

}  // namespace

File::File() : object(), stream(nullptr), line_count(-1) {}

File::File(char const** descriptor, short level)
    : object(descriptor, level), stream(nullptr), line_count(-1) {}

File::File(char const* name, short level) : object(name, level), stream(nullptr), line_count(-1) {}

File::~File() { Close(); }

bool File::HasName() const { return filename != nullptr && filename->have_value; }

bool File::RequireOpen(int code) {
  if (stream != nullptr) return true;
  Stat.PrintErrorMessage(this, kNotOpen, code);
  return false;
}

int File::Open(char const* mode) {
  if (!HasName()) return static_cast<int>(fn::FILE_ACCESS | msg::VALUE_MISSING);
  Close();
  if (mode != nullptr && mode[0] == 'w') return OpenOutput(mode);
  stream = std::fopen(filename->value, mode);
  if (stream == nullptr) {
    const int code = static_cast<int>(fn::FILE_ACCESS | msg::OPEN_FAILED);
    Stat.PrintErrorMessage(this, "couldn't open input file ", filename->value, code);
    return code;
  }
  if (mode != nullptr && mode[0] == 'r') skyweave::record_input_file(filename->value);
  return 0;
}

int File::OpenOutput(char const* mode) {
  const int code = static_cast<int>(fn::FILE_ACCESS | msg::OPEN_FAILED);
  if (skyweave::is_recorded_input(filename->value)) {
    Stat.PrintErrorMessage(this, "output would replace its input", code);
    return code;
  }
  if (output_.begin(filename->value)) stream = std::fopen(output_.temp_path().c_str(), mode);
  if (stream == nullptr) {
    output_.discard();
    Stat.PrintErrorMessage(this, "couldn't open input file ", filename->value, code);
    return code;
  }
  return 0;
}

int File::Opened() { return stream != nullptr ? 1 : 0; }

void File::Close() {
  if (stream == nullptr) return;
  // The log may be standard output: flush it, never close it, since the run
  // and its callers may still write there.
  if (stream == stdout) {
    std::fflush(stdout);
    stream = nullptr;
    return;
  }
  const bool written = std::ferror(stream) == 0;
  const bool closed = std::fclose(stream) == 0;
  stream = nullptr;
  if (output_.active()) FinishOutput(written && closed);
}

void File::FinishOutput(bool complete) {
  std::string error = "a write failed";
  if (complete && Stat.code == 0 && output_.commit(&error)) return;
  output_.discard();
  if (Stat.code != 0) return;  // the failed run ends without this output
  Stat.PrintErrorMessage(this, "couldn't write output file ", error.c_str(),
                         static_cast<int>(fn::FILE_ACCESS | msg::CLOSE_FAILED));
}

void File::Rewind() {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ))) return;
  std::rewind(stream);
}

void File::CountLines(int* count) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ))) return;
  std::rewind(stream);
  int lines = 0;
  int c;
  int last = '\n';
  while ((c = std::fgetc(stream)) != EOF) {
    if (c == '\n') ++lines;
    last = c;
  }
  if (last != '\n') ++lines;  // an unterminated last line is a line too
  std::rewind(stream);
  line_count = lines;
  if (count != nullptr) *count = lines;
}

int File::NumberLines() {
  if (!HasName()) return -1;
  const int code = static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ);
  if (!RequireOpen(code)) return -code;
  if (line_count == -1) CountLines(nullptr);
  return line_count;
}

void File::ReadLine(char* line, int k) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ))) return;
  if (line_count == -1) CountLines(nullptr);
  if (k < 1 || line_count < k) {
    Stat.PrintErrorMessage(this, "don't have so many lines in the file",
                           static_cast<int>(fn::FILE_LINES | msg::BEYOND_LAST_ITEM));
    return;  // non-fatal (level 0): the line stays as it was
  }
  std::rewind(stream);
  for (int skipped = 0; skipped < k - 1;) {
    const int c = std::fgetc(stream);
    if (c == EOF) return;
    if (c == '\n') ++skipped;
  }
  ReadLine(line);
}

void File::ReadLine(char* line) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ))) return;
  if (line == nullptr) return;
  read_bounded_line(stream, line, kMaxLineLength);
}

void File::WriteLine(char const* text) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ))) return;
  std::fprintf(stream, "%s\n", text == nullptr ? "" : text);
}

void File::WriteParameterList(OutputList* list) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ))) return;
  if (list != nullptr) list->FileOutput(stream);
}

void File::WriteParameterList() { WriteParameterList(&Stat.list); }

}  // namespace pixcore
