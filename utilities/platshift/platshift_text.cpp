// The count of a command, the backslash reduction and the summary.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "utilities/platshift/platshift.h"

// Takes the first token of the text as a whole number that fits an int. *n is written on success
// alone, so after false the caller still has its old value.
bool platshift_read_count(std::string_view text, int* n) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string_view::npos) return false;
  text = text.substr(start);
  // The token ends at a blank or a comma: "2,5" gives 2. Without either, find_first_of returns
  // npos and substr takes the rest. A leading comma gives an empty token, refused below because it
  // has no digits.
  const std::string token(text.substr(0, text.find_first_of(" ,")));
  std::size_t digits = token[0] == '+' || token[0] == '-' ? 1 : 0;
  if (digits == token.size()) return false;
  for (std::size_t i = digits; i < token.size(); ++i)
    if (token[i] < '0' || token[i] > '9') return false;
  // strtoll sets errno on overflow but does not clear it on success, so a value left by an earlier
  // call would look like a failure. 2147483648 fits a long long and is refused by the INT_MAX test
  // instead.
  errno = 0;
  const long long value = std::strtoll(token.c_str(), nullptr, 10);
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return false;
  *n = static_cast<int>(value);
  return true;
}

long long platshift_halve_backslashes(std::string* line) {
  // Positions p = 2 .. length (from 1): a backslash at p after one at p - 1
  // is removed, and the scan goes on at p + 1 of the shortened line.
  long long removed = 0;
  std::string& s = *line;
  // After an erase, p still moves on, so the character that slid into place is compared with the
  // one after it, not with the one before. Four backslashes lose one at p = 1 and one at p = 2,
  // leaving two; three lose one and leave two. An empty line never enters the loop.
  for (std::size_t p = 1; p < s.size(); ++p) {
    if (s[p - 1] == '\\' && s[p] == '\\') {
      s.erase(p, 1);
      ++removed;
    }
  }
  return removed;
}

void platshift_summary(const PlatshiftCounts& c, const std::string& output_name,
                       skyweave::lines::LineWriter* m) {
  if (c.total < 1) {
    m->text("No changes were necessary").end_line();
  } else {
    // Each group depends on its own command count, so a run that used a single kind of command
    // prints that group alone.
    if (c.activate_commands > 0) {
      m->text("No. of activate commands:   ").number(c.activate_commands).end_line();
      m->text("No. of lines activated:     ").number(c.lines_activated).end_line();
    }
    if (c.delete_commands > 0) {
      m->text("No. of delete commands:     ").number(c.delete_commands).end_line();
      m->text("No. of lines deleted:       ").number(c.lines_deleted).end_line();
    }
    if (c.backslash_commands > 0) {
      m->text("No. of backslash commands:  ").number(c.backslash_commands).end_line();
      m->text("No. of corresponding lines: ").number(c.backslash_lines).end_line();
      m->text("No. of backslashes removed: ").number(c.backslashes_removed).end_line();
    }
  }
  m->text("No. of input lines:    ").number(c.input_lines).end_line();
  m->text("No. of output lines:   ").number(c.output_lines).end_line();
  m->text("Output file generated: ").text(output_name).end_line();
}
