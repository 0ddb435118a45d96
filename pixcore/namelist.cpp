/*
 * Starts a tool's run: stores the command line, then finds the text of the tool's own section in a
 * namelist file and leaves it where the other objects can read it. SetUp drives this: prefix
 * first, then the check for unknown options, ParseNameList, and at last the flags read by Stat.
 * The section text goes into the static Buffer, which the whole tool shares. It stays null when
 * there is no namelist or a step in reading it fails.
 */
#include "pixcore/namelist.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"
#include "support/common/plain_file.h"
#include "support/output/output_file.h"

namespace pixcore {

namespace {

char const* kNamelistDescriptor[] = {"Namelist_Filename", "", ""};
char const* kPrefixDescriptor[] = {"", "namelist_prefix", ""};

constexpr const char* kBlanks = " \t\n\r\v\f";

// The cast to unsigned char matters because tolower is undefined for negative char values, such as
// bytes above 127 where char is signed. Null gives an empty string.
std::string lower_case(const char* text) {
  std::string out = text == nullptr ? "" : text;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Turns a null program name into "", so callers can pass it to printf or append it to a
// std::string.
const char* program_name() { return object::Stat.program != nullptr ? object::Stat.program : ""; }

// The first blank-separated word of a line (at most 255 characters).
std::string first_word(const std::string& line) {
  const size_t start = line.find_first_not_of(kBlanks);
  if (start == std::string::npos) return "";
  size_t end = line.find_first_of(kBlanks, start);
  if (end == std::string::npos) end = line.size();
  return line.substr(start, std::min<size_t>(end - start, kNamelistWordMax));
}

// The name given with the first "-n" of the command line; false without one.
bool namelist_file_argument(int argc, char** argv, std::string* name) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || std::strcmp(argv[i], "-n") != 0) continue;
    if (i + 1 < argc && argv[i + 1] != nullptr) {
      *name = std::string(argv[i + 1]).substr(0, kStringCellSize - 1);
      return true;
    }
    // Only the first "-n" counts: if no word follows it, the search ends here and the caller
    // carries on as if no namelist had been named.
    std::printf("%s NameList: -n <input_namelist_fname> absent argument\n", program_name());
    return false;
  }
  return false;
}

}  // namespace

// Walks the text line by line and compares whole first words, so "&tool2" does not open section
// "tool". For section "abc", the text "&abc x=1\n&" gives " x=1": the body starts at index 4, the
// closing "&" is at 9, and 9 - 4 - 1 = 4 characters are kept.
bool namelist_section_body(const std::string& text, const std::string& section, std::string* body) {
  const std::string opener = "&" + section;
  size_t line_start = 0;
  while (line_start < text.size()) {
    size_t line_end = text.find('\n', line_start);
    if (line_end == std::string::npos) line_end = text.size();
    const std::string line = text.substr(line_start, line_end - line_start);
    if (first_word(line) == opener) {
      const size_t start = line_start + line.find('&') + opener.size();
      const size_t close = text.find('&', start);
      if (close == std::string::npos) {
        *body = text.substr(start);  // the file ends inside the section
      } else {
        *body = close > start ? text.substr(start, close - start - 1) : "";
      }
      return true;
    }
    line_start = line_end + 1;
  }
  return false;
}

NameList::NameList() : object(), prefix(nullptr) {}

NameList::~NameList() {
  // Buffer is static, so destroying a NameList takes the section text away from every object. It
  // comes from malloc and must go back through free; the null keeps later readers off freed
  // memory.
  std::free(Buffer);
  Buffer = nullptr;
  delete prefix;
}

void NameList::SetUp(int argc, char** argv, char const* keyword_name, char const* program,
                     char const* title, char const* tag, double version,
                     char const** log_descriptor, char const** ancillary_descriptor) {
  Stat.SetProgramKeywords(keyword_name, program, title, tag, version, log_descriptor,
                          ancillary_descriptor);
  // Every tool passes here first: an interrupt from now on removes the
  // outputs not yet complete.
  skyweave::install_output_cleanup();
  if (argc <= 1) {
    std::printf("Usage: %s\n", lower_case(program).c_str());
    USAGE();
    Stat.PrintErrorMessage(this, static_cast<int>(fn::NAMELIST | msg::USAGE_REQUESTED));
    return;
  }
  // Stored only after the usage check, so a run without arguments leaves Argc as it was, and
  // object::Parse does nothing while Argc is 1 or less.
  Argc = argc;
  Argv = argv;
  delete prefix;
  prefix = new (std::nothrow) StringCell(kPrefixDescriptor);
  if (prefix == nullptr) {
    Stat.PrintErrorMessage(this, "memory allocation failed  for namelist prefix",
                           static_cast<int>(msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  // The prefix must be known before ParseNameList, which puts it in front of the program name to
  // form the section name.
  prefix->parse_commandline(argc, argv);
  if (prefix->have_value) {
    for (int i = 1; i < argc; ++i) {
      // An emptied word no longer begins with "-", so CheckForUnknownArguments below does not take
      // it for an unknown option. The word holding the prefix value stays in place.
      if (argv[i] != nullptr && std::strcmp(argv[i], "-namelist_prefix") == 0) argv[i][0] = '\0';
    }
  }
  CheckForUnknownArguments(argc, argv);
  ParseNameList(argc, argv);
  Stat.Parse(argc, argv);
}

void NameList::ParseNameList(int argc, char** argv) {
  // Dropping the old text first means that each early return below leaves Buffer null rather than
  // holding a section from an earlier call.
  std::free(Buffer);
  Buffer = nullptr;
  delete filename;
  filename = new (std::nothrow) StringCell(kNamelistDescriptor);
  if (filename == nullptr) {
    Stat.PrintErrorMessage(this, "malloc failed",
                           static_cast<int>(fn::NAMELIST | msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  std::string name;
  if (!namelist_file_argument(argc, argv, &name)) {
    std::printf("%s: Information only: %s\n", program_name(), "Namelist not specified.");
    return;
  }
  filename->set_value(name.c_str());

  // A pipe or device would block the open or never end.
  FILE* file =
      skyweave::opens_as_plain_file(filename->value) ? std::fopen(filename->value, "r") : nullptr;
  if (file == nullptr) {
    Stat.PrintErrorMessage(this, "NameList: XXXXX Error opening file",
                           static_cast<int>(fn::NAMELIST | msg::OPEN_FAILED));
    return;
  }
  struct stat info {};
  // A failed fstat or an empty file gives size 0, so nothing is read and the "Could not read"
  // branch below handles both.
  const size_t size =
      fstat(fileno(file), &info) == 0 && info.st_size > 0 ? static_cast<size_t>(info.st_size) : 0;
  char* text = static_cast<char*>(std::malloc(size + 2));
  if (text == nullptr) {
    std::fclose(file);
    Stat.PrintErrorMessage(this, "malloc failed reading namelist",
                           static_cast<int>(fn::NAMELIST | msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  const size_t got = size > 0 ? std::fread(text, 1, size, file) : 0;
  std::fclose(file);
  skyweave::record_input_file(filename->value);
  if (got == 0) {
    std::free(text);
    Stat.PrintErrorMessage(this, "NameList: Could not read from file",
                           static_cast<int>(fn::NAMELIST | msg::READ_FAILED));
    return;
  }
  text[got] = '\0';  // terminated after the bytes actually read
  // The strlen cuts the text at the first zero byte, so the body stored in Buffer is a plain C
  // string with no zero inside it.
  const std::string contents(text, std::strlen(text));
  std::free(text);

  // With prefix "a_" and program "tool" the line sought begins with "&a_tool"; without a prefix it
  // is "&tool".
  const std::string section =
      std::string(prefix != nullptr && prefix->have_value ? prefix->value : "") + program_name();
  std::string body;
  if (!namelist_section_body(contents, section, &body)) {
    Stat.PrintErrorMessage(this, "couldn't read namelist",
                           static_cast<int>(fn::NAMELIST | msg::READ_FAILED));
    return;
  }
  Buffer = static_cast<char*>(std::malloc(body.size() + 1));
  if (Buffer == nullptr) {
    Stat.PrintErrorMessage(this, "malloc failed reading namelist",
                           static_cast<int>(fn::NAMELIST | msg::MEMORY_ALLOCATION_FAILED));
    return;
  }
  // The extra byte copies the terminator that c_str() supplies.
  std::memcpy(Buffer, body.c_str(), body.size() + 1);
}

}  // namespace pixcore
