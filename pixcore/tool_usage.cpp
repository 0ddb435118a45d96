/*
 * Builds a table of command-line options and uses it both to print the usage text and to recognise
 * arguments. The `usage` functions turn descriptors and notes into UsageEntry values, which are
 * gathered into one vector and handed to ToolUsage. Printing walks that vector in order, and the
 * argument check walks it until an entry accepts the word without its dash. An entry owns its note
 * and default but only points to its key, option and keyword, so those strings must outlive the
 * table.
 */
#include "pixcore/tool_usage.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "pixcore/utilities.h"

namespace pixcore {

namespace {

constexpr const char* kIndent = "       -";

// Measures first, then writes. The first vsnprintf uses up the list it reads, so it gets a copy
// and `args` stays fresh for the second. A formatting error gives an empty string, just as empty
// output does.
std::string vformat(const char* form, std::va_list args) {
  std::va_list again;
  va_copy(again, args);
  const int size = std::vsnprintf(nullptr, 0, form, again);
  va_end(again);
  if (size <= 0) return std::string();
  std::string text(static_cast<size_t>(size) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), form, args);
  text.resize(static_cast<size_t>(size));
  return text;
}

UsageEntry entry(UsageForm form, char const* const* descriptor, std::string note) {
  UsageEntry e;
  e.form = form;
  e.key = descriptor[0];
  e.option = descriptor[1];
  e.keyword = descriptor[2];
  e.note = std::move(note);
  return e;
}

}  // namespace

std::string UsageEntry::text() const {
  switch (form) {
    case UsageForm::kParameter:
      return kIndent + std::string(option) + " " + key + " (" + note + ")\n";
    case UsageForm::kNumbered:
      return kIndent + std::string(option) + "# " + key + "# (" + note + ")\n";
    case UsageForm::kLine:
      return note;
    case UsageForm::kHidden:
      break;
  }
  return std::string();
}

bool UsageEntry::accepts(const char* name) const {
  if (form == UsageForm::kNumbered) return mystrcmp(name, option) == 0;
  // A lone "-" arrives here as an empty name; without the first test it would match an entry that
  // has no option and go unreported.
  return option[0] != '\0' && std::strcmp(name, option) == 0;
}

ToolUsage::ToolUsage(std::vector<UsageEntry> entries, std::string warning_end)
    : entries_(std::move(entries)), warning_end_(std::move(warning_end)) {}

std::string ToolUsage::text() const {
  std::string text;
  for (const UsageEntry& e : entries_) text += e.text();
  return text;
}

void ToolUsage::print(std::FILE* out) const { std::fputs(text().c_str(), out); }

bool ToolUsage::knows(const char* name) const {
  for (const UsageEntry& e : entries_) {
    if (e.accepts(name)) return true;
  }
  return false;
}

void ToolUsage::warn_unknown(int argc, char** argv, std::FILE* out) const {
  for (int i = 1; i < argc; ++i) {
    // The order matters: null is ruled out before the first character is read, and `argv[i] + 1`
    // is formed only after a dash is found. An empty word fails the dash test and is passed over.
    if (argv[i] == nullptr || argv[i][0] != '-' || knows(argv[i] + 1)) continue;
    std::fprintf(out, "argument on the command line \"%s\" is not known%s", argv[i],
                 warning_end_.c_str());
  }
}

namespace usage {

std::string format(const char* form, ...) {
  std::va_list args;
  va_start(args, form);
  std::string text = vformat(form, args);
  va_end(args);
  return text;
}

UsageEntry parameter(char const* const* descriptor, std::string note) {
  return entry(UsageForm::kParameter, descriptor, std::move(note));
}

UsageEntry with_default(char const* const* descriptor, const std::string& note_form, int value) {
  // The form is a run-time string, so the caller must give it a conversion that fits the
  // overload's type, such as %d here.
  UsageEntry e = parameter(descriptor, format(note_form.c_str(), value));
  e.default_value = std::to_string(value);
  return e;
}

UsageEntry with_default(char const* const* descriptor, const std::string& note_form, double value) {
  UsageEntry e = parameter(descriptor, format(note_form.c_str(), value));
  // %g drops trailing zeros, so 1.5 is kept as "1.5" where a %f note shows 1.500000; it also
  // rounds to six significant digits.
  e.default_value = format("%g", value);
  return e;
}

UsageEntry with_default(char const* const* descriptor, const std::string& note_form,
                        const char* value) {
  UsageEntry e = parameter(descriptor, format(note_form.c_str(), value));
  e.default_value = value;
  return e;
}

UsageEntry numbered(char const* const* descriptor, std::string note) {
  return entry(UsageForm::kNumbered, descriptor, std::move(note));
}

UsageEntry line(std::string text) {
  // The form stays kLine and the option stays empty by default, so this entry prints but accepts
  // no argument.
  UsageEntry e;
  e.note = std::move(text);
  return e;
}

UsageEntry line(char const* const* descriptor, std::string text) {
  return entry(UsageForm::kLine, descriptor, std::move(text));
}

UsageEntry flag(const char* option, std::string text) {
  UsageEntry e = line(std::move(text));
  e.option = option;
  return e;
}

UsageEntry hidden(char const* const* descriptor) {
  return entry(UsageForm::kHidden, descriptor, std::string());
}

std::vector<UsageEntry> masks(char const* const* pmask, char const* const* pmask_value,
                              char const* const* n_masks, char const* const* mask,
                              char const* const* mask_value) {
  // Two notes take a name from the descriptors, so they follow a renamed key: with
  // "Mask_Filename_" the last one reads "Required for each Mask_Filename_#".
  return {
      parameter(pmask, kOptional),
      parameter(pmask_value, "Namelist or required if P-mask file is given"),
      parameter(n_masks, "Optional, doesnot include PMask"),
      numbered(mask, format("# runs from 1 to %s", n_masks[0])),
      numbered(mask_value, format("Required for each %s#", mask[0])),
  };
}

std::vector<UsageEntry> join(std::initializer_list<std::vector<UsageEntry>> parts) {
  std::vector<UsageEntry> entries;
  for (const std::vector<UsageEntry>& part : parts) {
    entries.insert(entries.end(), part.begin(), part.end());
  }
  return entries;
}

UsageEntry namelist_flag() { return flag("n", "       -n <input_namelist_fname> (Optional)\n"); }
UsageEntry debug_flag() { return flag("d", "       -d  (prints debug statements) \n"); }
UsageEntry verbose_flag() { return flag("v", "       -v  (verbose output)          \n"); }
UsageEntry superverbose_flag() { return flag("vv", "       -vv (superverbose output)\n\n"); }

std::vector<UsageEntry> closing_flags(bool superverbose) {
  std::vector<UsageEntry> flags = {debug_flag(), verbose_flag()};
  // Without this entry -vv draws the unknown-argument warning unless the table lists it elsewhere,
  // and the empty line after the flags goes with it.
  if (superverbose) flags.push_back(superverbose_flag());
  return flags;
}

}  // namespace usage

}  // namespace pixcore
