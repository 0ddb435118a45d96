/*
 * Does the text work behind the parameter cells that needs no knowledge of numeric types. A cell
 * finds its text with find_namelist_value or find_option_value, converts it, and, if it has an
 * owner, hands the outcome to report_unreadable; write_echo_line prints a value back out. Lookup
 * and conversion are separate steps, so a cell can count as given although its text did not read.
 */
#include "pixcore/list_element.h"

#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/status.h"

namespace pixcore::implementation {

namespace {

constexpr const char* kBlanks = " \t\n\r\v\f";

// Up to `max_words` white-space separated words of `item`, each cut to
// kNamelistWordMax characters.
std::vector<std::string> item_words(const std::string& item, size_t max_words) {
  std::vector<std::string> words;
  size_t pos = item.find_first_not_of(kBlanks);
  while (pos != std::string::npos && words.size() < max_words) {
    size_t end = item.find_first_of(kBlanks, pos);
    if (end == std::string::npos) end = item.size();
    // The cut shortens only the stored word. The search resumes at the word's real end, so the
    // rest of an overlong word is not taken for the next one.
    words.push_back(item.substr(pos, std::min(end - pos, kNamelistWordMax)));
    pos = item.find_first_not_of(kBlanks, end);
  }
  return words;
}

// A value word without its quotes: the text after a leading quote up to the
// next quote (or the end of the word).
std::string unquote(const std::string& word) {
  if (word.empty() || word[0] != '\'') return word;
  size_t close = word.find('\'', 1);
  // In 'abc' the closing quote is at index 4, so the 3 characters from index 1 on are kept.
  return word.substr(1, close == std::string::npos ? std::string::npos : close - 1);
}

}  // namespace

void copy_text(char* dst, size_t size, const char* src) {
  if (dst == nullptr || size == 0) return;
  if (src == nullptr) src = "";
  // Stopping at size - 1 leaves room for the terminator and reads no further into a longer source.
  size_t n = strnlen(src, size - 1);
  std::memmove(dst, src, n);
  dst[n] = '\0';
}

Conversion do_parse(const char* word, StringValue& value) {
  // The parameter is a reference to the array, so sizeof gives its full 1025 bytes and not the
  // size of a pointer.
  copy_text(value, sizeof value, word);
  return Conversion::kRead;
}

Conversion namelist_convert(const std::string& text, StringValue& value) {
  std::istringstream in(text);
  std::string word;
  if (in >> word) copy_text(value, sizeof value, word.c_str());
  return Conversion::kRead;
}

void report_unreadable(const char* label, const char* option, const char* type_name,
                       const std::string& text, Conversion result) {
  if (result == Conversion::kRead) return;
  const std::string name = label[0] != '\0' ? std::string(label) : "-" + std::string(option);
  const std::string message = result == Conversion::kNoNumber
                                  ? "couldn't read " + std::string(type_name) + " from the value of " + name
                                  : "the value of " + name + " lies outside the range of " + type_name;
  // Quoted, so that an empty value shows as ''.
  const std::string given = "'" + text + "'";
  object::Stat.PrintErrorMessage(static_cast<object*>(nullptr), message.c_str(), given.c_str(),
                                 static_cast<int>(fn::PARAMETER_PARSE | msg::VALUE_OUT_OF_RANGE));
}

bool find_namelist_value(const char* text, const char* label, std::string* value_text) {
  const char* p = text;
  while (*p != '\0') {
    const char* end = std::strchr(p, ',');
    if (end == nullptr) end = p + std::strlen(p);
    const std::string item(p, end);
    p = (*end == ',') ? end + 1 : end;
    if (item.empty()) continue;  // consecutive or leading commas
    if (item.find('&') != std::string::npos || item == "\n") return false;
    // Three words cover name, sign and value: in "gain = 12 x" the x is ignored. Newlines count as
    // blanks, so a name that starts a new line after a comma still matches.
    const std::vector<std::string> words = item_words(item, 3);
    if (words.empty() || words[0] != label) continue;
    if (words.size() < 3) continue;  // a name without value word gives nothing
    *value_text = unquote(words[2]);
    return true;
  }
  return false;
}

const char* find_option_value(int argc, char** argv, const char* option) {
  if (argv == nullptr || option == nullptr || option[0] == '\0') return nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* word = argv[i];
    if (word == nullptr || word[0] != '-' || std::strcmp(word + 1, option) != 0) continue;
    // The first occurrence of the option decides; a later repeat is not tried when this one has no
    // usable value.
    if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == '-') return nullptr;
    return argv[i + 1];
  }
  return nullptr;
}

void write_echo_line(FILE* file, const char* tag, const char* label, const std::string& text) {
  // Without a newline, find gives npos and substr keeps the whole text.
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > kStringCellSize - 1) line.resize(kStringCellSize - 1);
  std::fprintf(file, "%s %s = %s\n", tag, label, line.c_str());
}

}  // namespace pixcore::implementation
