// The command-line table of a class-library tool: one list of entries gives
// both the usage text printed for a run without arguments and the options
// that the unknown-argument check accepts, so the two never drift apart.
//
// A tool builds its table once (a function-local static, in the tool's
// library) and defines its two set-up hooks over it in a file of their own:
//
//   PIXCORE_USAGE_HOOKS(mytool::usage_table())
//
// The entries stay reachable through ToolUsage::entries(), with the three
// names of each parameter, its note and, where the table states it, its
// default, for anything that lists a tool's parameters.
#pragma once

#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace pixcore {

enum class UsageForm {
  kParameter,  // "       -<option> <key> (<note>)\n"
  kNumbered,   // "       -<option># <key># (<note>)\n"; accepts the option and digits only
  kLine,       // text printed as it stands; accepts its option when it has one
  kHidden,     // accepts its option but prints nothing
};

struct UsageEntry {
  UsageForm form = UsageForm::kLine;
  const char* key = "";       // namelist key; "" for flags and plain lines
  const char* option = "";    // command-line option without its dash; "" for a plain line
  const char* keyword = "";   // FITS keyword; "" when the entry has none
  std::string note;           // kParameter, kNumbered: the text in parentheses; kLine: the text
  std::string default_value;  // the default the note states, when given to the table

  // What the usage text prints for this entry ("" for kHidden).
  std::string text() const;
  // True when `name` (an argument without its dash) is this entry's option.
  bool accepts(const char* name) const;
};

class ToolUsage {
 public:
  // `warning_end` follows each unknown-argument warning (a tool or two end
  // it with an empty line).
  explicit ToolUsage(std::vector<UsageEntry> entries, std::string warning_end = "\n");

  const std::vector<UsageEntry>& entries() const { return entries_; }

  // The usage text: every entry's text in order (after SetUp's
  // "Usage: <program>" line).
  std::string text() const;
  void print(std::FILE* out = stdout) const;

  // True when an entry accepts `name` (an argument without its dash).
  bool knows(const char* name) const;

  // "argument on the command line \"%s\" is not known" for every argument
  // after the program name that begins with "-" and that no entry accepts.
  // Values are not skipped, so a negative number draws the warning too.
  void warn_unknown(int argc, char** argv, std::FILE* out = stdout) const;

 private:
  std::vector<UsageEntry> entries_;
  std::string warning_end_;
};

namespace usage {

// The two notes most parameters carry.
inline constexpr const char* kOptional = "Optional";
inline constexpr const char* kRequired = "Namelist or required";

// printf into a string, for notes and lines that name other parameters.
std::string format(const char* form, ...) __attribute__((format(printf, 1, 2)));

// A parameter line; `descriptor` is {namelist key, option, FITS keyword}.
UsageEntry parameter(char const* const* descriptor, std::string note);
// A parameter line whose note states its default through one conversion
// of `note_form` (%d, %f or %s); the default is also kept on its own.
UsageEntry with_default(char const* const* descriptor, const std::string& note_form, int value);
UsageEntry with_default(char const* const* descriptor, const std::string& note_form, double value);
UsageEntry with_default(char const* const* descriptor, const std::string& note_form,
                        const char* value);
// A numbered parameter (-m1, -m2, ...).
UsageEntry numbered(char const* const* descriptor, std::string note);
// Text printed as it stands, ending with its own newline.
UsageEntry line(std::string text);
// Text printed as it stands for a parameter whose line has no common form.
UsageEntry line(char const* const* descriptor, std::string text);
// A flag (an option without namelist key) printed as the given text.
UsageEntry flag(const char* option, std::string text);
// An option the tool accepts but does not show.
UsageEntry hidden(char const* const* descriptor);

// A frame's extra masks: the optional P-mask (-pm, -pv), the count -nmask
// and the numbered masks -m# with their values -mv#.
std::vector<UsageEntry> masks(char const* const* pmask, char const* const* pmask_value,
                              char const* const* n_masks, char const* const* mask,
                              char const* const* mask_value);

// The parts of a table one after the other.
std::vector<UsageEntry> join(std::initializer_list<std::vector<UsageEntry>> parts);

// The lines most tools share: -n first, -d, -v and -vv last.
UsageEntry namelist_flag();
UsageEntry debug_flag();
UsageEntry verbose_flag();
UsageEntry superverbose_flag();
// -d and -v, and -vv unless `superverbose` is false: the closing lines.
std::vector<UsageEntry> closing_flags(bool superverbose = true);

}  // namespace usage

}  // namespace pixcore

// Defines the two hooks that NameList::SetUp calls (pixcore/namelist.h) over
// the tool's table: the usage text and the unknown-argument warnings.
#define PIXCORE_USAGE_HOOKS(table)  \
  void USAGE() { (table).print(); } \
  void CheckForUnknownArguments(int argc, char** argv) { (table).warn_unknown(argc, argv); }
