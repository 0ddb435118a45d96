#include "pixcore/file.h"

#include <climits>
#include <cstring>

#include "pixcore/error_codes.h"
#include "pixcore/list_element.h"
#include "pixcore/status.h"
#include "support/common/plain_file.h"

namespace pixcore {

IoCounters& io_counters() {
  static IoCounters counters;
  return counters;
}

namespace {

constexpr const char* kNotOpen = "trying to read file that isn't open";

// Reads one line of `stream` into `line` (at most `max` characters, the rest
// of a longer line skipped) without its newline. The line's full length, or
// -1 at the end of file. The tools read their files from one thread, so
// the stream's lock is not taken per character.
int read_bounded_line(FILE* stream, char* line, int max) {
  int c = getc_unlocked(stream);
  if (c == EOF) return -1;
  int n = 0;
  int length = 0;
  long long read = 1;  // characters taken from the stream, the newline included
  while (c != EOF && c != '\n') {
    if (n < max) line[n++] = static_cast<char>(c);
    if (length < INT_MAX) ++length;
    c = getc_unlocked(stream);
    if (c != EOF) ++read;
  }
  line[n] = '\0';
  io_counters().file_characters_read += read;
  return length;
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
  DropLineIndex();
  if (mode != nullptr && mode[0] == 'w') return OpenOutput(mode);
  // A pipe or device would block the open or never end; a folder would read
  // as an empty file.
  if (skyweave::opens_as_plain_file(filename->value) && !skyweave::names_folder(filename->value)) {
    stream = std::fopen(filename->value, mode);
  }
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

void File::DropLineIndex() {
  line_starts_.clear();
  line_starts_.shrink_to_fit();
  line_count = -1;
}

void File::Close() {
  DropLineIndex();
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
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ)))
    return;
  std::rewind(stream);
}

void File::CountLines(int* count) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ)))
    return;
  std::rewind(stream);
  line_starts_.clear();
  // Block reads and a newline search: a list or map of 10^5 lines is
  // indexed in the time of copying it.
  long offset = 0;
  bool line_start = true;  // an unterminated last line counts too
  char block[65536];
  for (size_t got; (got = std::fread(block, 1, sizeof block, stream)) > 0;
       offset += static_cast<long>(got)) {
    for (size_t i = 0; i < got;) {
      if (line_start) line_starts_.push_back(offset + static_cast<long>(i));
      const void* newline = std::memchr(block + i, '\n', got - i);
      line_start = newline != nullptr;
      i = newline == nullptr ? got
                             : static_cast<size_t>(static_cast<const char*>(newline) - block) + 1;
    }
  }
  io_counters().file_characters_read += offset;
  std::rewind(stream);
  const int lines = static_cast<int>(line_starts_.size());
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

bool File::SeekLine(int k) {
  const int not_open = static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ);
  if (!HasName() || !RequireOpen(not_open)) return false;
  if (line_count == -1 || line_starts_.size() != static_cast<size_t>(line_count))
    CountLines(nullptr);
  if (k < 1 || line_count < k) {
    Stat.PrintErrorMessage(this, "don't have so many lines in the file",
                           static_cast<int>(fn::FILE_LINES | msg::BEYOND_LAST_ITEM));
    return false;  // non-fatal (level 0): the line stays as it was
  }
  // Reading lines in order needs no seek, which would drop the stream's buffer.
  const long start = line_starts_[static_cast<size_t>(k - 1)];
  return std::ftell(stream) == start || std::fseek(stream, start, SEEK_SET) == 0;
}

void File::ReadLine(char* line, int k) {
  if (!SeekLine(k) || line == nullptr) return;
  read_bounded_line(stream, line, kMaxLineLength);
}

int File::ReadNumberedLine(char* line, int k, int max) {
  if (line == nullptr || max < 0 || !SeekLine(k)) return -1;
  return read_bounded_line(stream, line, max);
}

bool File::ReadListLine(char* line, int k) {
  const int length = ReadNumberedLine(line, k, kMaxLineLength);
  if (length < 0) return false;
  if (length <= kMaxLineLength) return true;
  line[0] = '\0';  // never a cut name, even where the refusal is not fatal
  char message[File::kMaxLineLength + 96];
  std::snprintf(message, sizeof message, "line %d of %s is longer than %d characters", k,
                filename->value, kMaxLineLength);
  Stat.PrintErrorMessage(this, message, static_cast<int>(fn::FILE_LINES | msg::VALUE_OUT_OF_RANGE));
  return false;
}

void File::ReadLine(char* line) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ)))
    return;
  if (line == nullptr) return;
  read_bounded_line(stream, line, kMaxLineLength);
}

void File::WriteLine(char const* text) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_LINES | msg::FILE_NOT_OPEN_FOR_READ)))
    return;
  DropLineIndex();
  std::fprintf(stream, "%s\n", text == nullptr ? "" : text);
}

void File::WriteParameterList(OutputList* list) {
  if (!HasName() || !RequireOpen(static_cast<int>(fn::FILE_ACCESS | msg::FILE_NOT_OPEN_FOR_READ)))
    return;
  DropLineIndex();
  if (list != nullptr) list->FileOutput(stream);
}

void File::WriteParameterList() { WriteParameterList(&Stat.list); }

}  // namespace pixcore
