// The main loop: marked lines, their commands and the writing rule.
#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utilities/platshift/platshift.h"

namespace {

constexpr std::string_view kMark = "c%%%";

// What a marked line asks for.
enum class Marked { kDrop, kAmbiguous, kCommand };

struct Command {
  char letter = 0;
  int count = 0;
};

// Reads one input line (without its line end) into *line. POSIX getline
// keeps whole lines, however long.
class LineReader {
 public:
  explicit LineReader(std::FILE* in) : in_(in) {}
  ~LineReader() { std::free(buffer_); }
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;
  bool next(std::string_view* line) {
    const ssize_t n = getline(&buffer_, &capacity_, in_);
    if (n < 0) return false;
    std::size_t len = static_cast<std::size_t>(n);
    if (len > 0 && buffer_[len - 1] == '\n') --len;
    *line = std::string_view(buffer_, len);
    return true;
  }

 private:
  std::FILE* in_;
  char* buffer_ = nullptr;
  std::size_t capacity_ = 0;
};

// The line up to its last non-blank character.
std::string_view trimmed(std::string_view line) {
  const std::size_t last = line.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : line.substr(0, last + 1);
}

// Writing: trailing blanks dropped, a blank line written as one blank.
void write_line(PlatshiftPass* pass, std::string_view line) {
  const std::string_view text = trimmed(line);
  if (text.empty()) {
    std::fputs(" \n", pass->out);
  } else {
    std::fwrite(text.data(), 1, text.size(), pass->out);
    std::fputc('\n', pass->out);
  }
  ++pass->counts.output_lines;
}

// Steps 2 to 4: the command text from column 5, its tags, the target tag,
// the text after ":" cut at "!".
Marked classify(const PlatshiftPass& pass, std::string_view line, std::string_view* rest) {
  const std::string_view text = line.size() > 4 ? trimmed(line.substr(4)) : std::string_view();
  const bool has_win = text.find("Win") != std::string_view::npos;
  const bool has_mac = text.find("Mac") != std::string_view::npos;
  const bool has_target = pass.target.mac ? has_mac : has_win;
  if (!has_target) {
    const bool other = (pass.target.win && has_mac) || (pass.target.mac && has_win);
    return other ? Marked::kDrop : Marked::kAmbiguous;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return Marked::kAmbiguous;
  std::string_view after = text.substr(colon + 1);
  const std::size_t start = after.find_first_not_of(' ');
  if (start == std::string_view::npos) return Marked::kAmbiguous;
  after = after.substr(start);
  *rest = after.substr(0, after.find('!'));
  return Marked::kCommand;
}

void ambiguous(PlatshiftPass* pass, std::string_view line) {
  pass->messages->text("WARNING: ambiguous line (passed through):").end_line();
  pass->messages->text(trimmed(line)).end_line();
  pass->messages->end_line();
  write_line(pass, line);
}

// Applies the command to one line of its range.
void apply(PlatshiftPass* pass, char letter, std::string_view line, std::string* work) {
  if (letter == 'd') return;
  work->assign(line);
  if (letter == 'a' && !work->empty()) (*work)[0] = ' ';
  if (letter == 'A' && !work->empty()) work->erase(0, 1);
  if (letter == 'b') pass->counts.backslashes_removed += platshift_halve_backslashes(work);
  write_line(pass, *work);
}

// The command counters; a count n <= 0 adds nothing but the command.
void count_command(PlatshiftCounts* c, const Command& cmd) {
  const long long n = cmd.count > 0 ? cmd.count : 0;
  long long* commands = cmd.letter == 'd'   ? &c->delete_commands
                        : cmd.letter == 'b' ? &c->backslash_commands
                                            : &c->activate_commands;
  long long* lines = cmd.letter == 'd'   ? &c->lines_deleted
                     : cmd.letter == 'b' ? &c->backslash_lines
                                         : &c->lines_activated;
  ++*commands;
  *lines += n;
  c->total += n;
}

// Step 6: the next n lines. Returns 0, or 64 when the input ends first.
int run_command(PlatshiftPass* pass, LineReader* reader, const Command& cmd,
                const std::string& marked) {
  count_command(&pass->counts, cmd);
  std::string work;
  for (int k = 0; k < cmd.count; ++k) {
    std::string_view line;
    if (!reader->next(&line)) {
      pass->messages->text("ERROR: EoF encountered while processing line:").end_line();
      pass->messages->text(trimmed(marked)).end_line();
      return kPlatshiftErrorStatus;
    }
    ++pass->counts.input_lines;
    apply(pass, cmd.letter, line, &work);
  }
  return 0;
}

// Steps 2 to 7 for one marked line. Returns 0 or 64.
int marked_line(PlatshiftPass* pass, LineReader* reader, std::string_view line) {
  std::string_view rest;
  const Marked kind = classify(*pass, line, &rest);
  if (kind == Marked::kDrop) return 0;
  if (kind == Marked::kAmbiguous) {
    ambiguous(pass, line);
    return 0;
  }
  Command cmd;
  cmd.letter = rest[0];
  // The count is read before the letter is examined.
  if (!platshift_read_count(rest.substr(1), &cmd.count)) {
    pass->messages->text("ERROR decoding numeric argument in line:").end_line();
    pass->messages->text(trimmed(line)).end_line();
    return kPlatshiftErrorStatus;
  }
  if (cmd.letter != 'd' && cmd.letter != 'a' && cmd.letter != 'A' && cmd.letter != 'b') {
    ambiguous(pass, line);
    return 0;
  }
  // The reader's buffer is reused by the command's lines.
  const std::string marked(line);
  return run_command(pass, reader, cmd, marked);
}

}  // namespace

int platshift_copy(PlatshiftPass* pass) {
  LineReader reader(pass->in);
  std::string_view line;
  while (reader.next(&line)) {
    ++pass->counts.input_lines;
    if (line.find(kMark) == std::string_view::npos) {
      write_line(pass, line);
      continue;
    }
    const int rc = marked_line(pass, &reader, line);
    if (rc != 0) return rc;
  }
  return 0;
}
