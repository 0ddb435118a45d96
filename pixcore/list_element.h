// Parameter cells: one parameter of a class-library tool with its three
// names (namelist key, command-line option, FITS keyword) and its value.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

#include "pixcore/object.h"

namespace pixcore {

class FitsOutputImage;
class FitsInputImage;

// Sizes of a cell's fields (terminator included).
inline constexpr size_t kStringCellSize = 1025;  // string values and labels
inline constexpr size_t kOptionSize = 20;
inline constexpr size_t kKeywordSize = 23;
// Longest word read from a namelist item; longer words are cut.
inline constexpr size_t kNamelistWordMax = 255;

// CFITSIO data-type codes by which echo lists and writers tell cells apart.
inline constexpr int kTypeString = 16;  // TSTRING
inline constexpr int kTypeShort = 21;   // TSHORT
inline constexpr int kTypeInt = 31;     // TINT
inline constexpr int kTypeDouble = 82;  // TDOUBLE

using StringValue = char[kStringCellSize];

// How values of each cell type are passed in and out. String cells take and
// fill plain char buffers (of kStringCellSize bytes when filled).
template <class T>
struct CellTraits;
template <>
struct CellTraits<StringValue> {
  using in = const char*;
  using out = char*;
  static constexpr int code = kTypeString;
  static constexpr const char* name = "a string";
};
template <>
struct CellTraits<double> {
  using in = const double&;
  using out = double*;
  static constexpr int code = kTypeDouble;
  static constexpr const char* name = "a double";
};
template <>
struct CellTraits<int> {
  using in = const int&;
  using out = int*;
  static constexpr int code = kTypeInt;
  static constexpr const char* name = "an int";
};
template <>
struct CellTraits<short> {
  using in = const short&;
  using out = short*;
  static constexpr int code = kTypeShort;
  static constexpr const char* name = "a short";
};

namespace implementation {

// Copies at most size-1 characters of src (null: the empty text) and terminates.
void copy_text(char* dst, size_t size, const char* src);

// What a conversion made of a value text.
enum class Conversion {
  kRead,        // a value was read (for numbers: a leading number of the type)
  kNoNumber,    // no leading number of the type (also an empty text)
  kOutOfRange,  // a leading number that lies outside the type
};

// A command-line word into a string value: the whole word, at most 1024
// characters. Always kRead.
Conversion do_parse(const char* word, StringValue& value);

// A word into a number: one value read by stream extraction (leading blanks
// skipped, reading stops at the first character not part of the number, so
// "1.0D-05" reads 1 and "12 /comment" reads 12). A word that holds no
// number, or one out of the type's range (for an integer type also a
// floating form such as "1e308"), leaves the value as it was; the result
// says which.
// For an integer type: true when the word's leading number, read as a
// floating number ("1e308"), lies outside T, though extraction stops at
// the "e" and would read 1.
template <class T>
bool integer_text_out_of_range(const char* word) {
  if constexpr (std::is_integral_v<T>) {
    const double number = std::strtod(word, nullptr);
    return number < static_cast<double>(std::numeric_limits<T>::lowest()) ||
           number > static_cast<double>(std::numeric_limits<T>::max());
  } else {
    return false;
  }
}

template <class T>
Conversion do_parse(const char* word, T& value) {
  std::istringstream in(word == nullptr ? "" : word);
  T read{};
  if (in >> read) {
    if (integer_text_out_of_range<T>(word)) return Conversion::kOutOfRange;
    value = read;
    return Conversion::kRead;
  }
  // The extraction stores 0 when no number is there, and the type's
  // largest or lowest value when the number lies outside it.
  return read == T{} ? Conversion::kNoNumber : Conversion::kOutOfRange;
}

// Namelist conversion of a value text: numbers as do_parse; strings take
// the first blank-separated word (nothing readable: the value stays, kRead).
Conversion namelist_convert(const std::string& text, StringValue& value);
template <class T>
Conversion namelist_convert(const std::string& text, T& value) {
  return do_parse(text.c_str(), value);
}

// Ends the run with the parse error of a cell (code 0x260049): the cell's
// label (its "-option" when it has no label), the type and the text given.
// Nothing happens for kRead.
void report_unreadable(const char* label, const char* option, const char* type_name,
                       const std::string& text, Conversion result);

// Looks `label` up in a namelist section text (items cut at commas, each
// read as name, "=", value). Stores the value text of the first item whose
// name is `label` (a leading quote stripped up to the next quote) and
// returns true; false when no item gives one. The text is not changed.
bool find_namelist_value(const char* text, const char* label, std::string* value_text);

// The word after the first "-option" of argv[1..argc-1]; null when the
// option is absent, is the last word or is followed by a word beginning
// with "-". An empty option is never looked up.
const char* find_option_value(int argc, char** argv, const char* option);

// Writes "%s %s = %s\n" with tag, label and text cut at its first newline
// (at most 1024 characters).
void write_echo_line(FILE* file, const char* tag, const char* label, const std::string& text);

}  // namespace implementation

template <class T>
class ListElement {
  static_assert(std::is_same_v<T, StringValue> || std::is_same_v<T, double> ||
                    std::is_same_v<T, int> || std::is_same_v<T, short>,
                "a parameter cell holds a 1025-character string, a double, an int or a short");

 public:
  using in_type = typename CellTraits<T>::in;
  using out_type = typename CellTraits<T>::out;
  static constexpr int type_code = CellTraits<T>::code;

  char label[kStringCellSize];  // namelist key; also names the cell in echo and messages
  char option[kOptionSize];     // command-line option without its dash
  char keyword[kKeywordSize];   // FITS keyword of the header echo
  int have_value;
  T value;

  // From a descriptor {namelist key, option, FITS keyword} (null: no names);
  // strings longer than the fields are cut.
  explicit ListElement(char const** descriptor)
      : label{}, option{}, keyword{}, have_value(0), value{} {
    if (descriptor == nullptr) return;
    implementation::copy_text(label, sizeof label, descriptor[0]);
    implementation::copy_text(option, sizeof option, descriptor[1]);
    implementation::copy_text(keyword, sizeof keyword, descriptor[2]);
  }
  // From a value: no names, the value set.
  explicit ListElement(in_type v) : label{}, option{}, keyword{}, have_value(0), value{} {
    set_value_from(v);
  }
  // The names are copied; the value only when the source has one, else zeroed.
  ListElement(const ListElement& other)
      : label{}, option{}, keyword{}, have_value(other.have_value), value{} {
    std::memcpy(label, other.label, sizeof label);
    std::memcpy(option, other.option, sizeof option);
    std::memcpy(keyword, other.keyword, sizeof keyword);
    if (other.have_value) std::memcpy(&value, &other.value, sizeof value);
  }
  ListElement& operator=(const ListElement& other) = default;
  ~ListElement() {}

  // Value of the first namelist item named `label`; a null text sets nothing.
  // A text without a leading number of the cell's type, or with one outside
  // it, marks the cell as given and keeps its value; with an owner (a tool's
  // object) it ends the run with the parse error instead.
  void parse_namelist(char* text, object* owner = nullptr) {
    std::string found;
    if (text == nullptr || !implementation::find_namelist_value(text, label, &found)) return;
    const implementation::Conversion result = implementation::namelist_convert(found, value);
    have_value = 1;
    if (owner != nullptr) report(found, result);
  }

  // Value of the word after the first "-option" on the command line; a word
  // that does not read as the cell's type as in parse_namelist.
  void parse_commandline(int argc, char** argv, object* owner = nullptr) {
    const char* word = implementation::find_option_value(argc, argv, option);
    if (word == nullptr) return;
    const implementation::Conversion result = implementation::do_parse(word, value);
    have_value = 1;
    if (owner != nullptr) report(word, result);
  }

  // Namelist section first, command line second: the command line wins. A
  // tool passes its object, so a value that does not read as the cell's
  // type ends the run with the parse error.
  void Parse(object* owner);

  // Copies the value out when the cell has one; otherwise the target keeps
  // what it holds (a caller's default).
  void get_value(out_type target) const {
    if (!have_value || target == nullptr) return;
    if constexpr (std::is_array_v<T>) {
      std::memcpy(target, value, sizeof value);
    } else {
      *target = value;
    }
  }

  void set_value(in_type v) { set_value_from(v); }
  template <class U = T, class = std::enable_if_t<!std::is_array_v<U>>>
  void set_value(const U* v) {
    if (v != nullptr) set_value_from(*v);
  }

  void set_label(char const* text) { implementation::copy_text(label, sizeof label, text); }
  void set_key(char const* text) { implementation::copy_text(keyword, sizeof keyword, text); }

  // 0 when the value equals v (strings as text up to the terminator).
  int compare_value(in_type v) const {
    if constexpr (std::is_array_v<T>) {
      return std::strcmp(value, v == nullptr ? "" : v);
    } else {
      return value == v ? 0 : 1;
    }
  }
  int equal(in_type v) const { return compare_value(v) == 0 ? 1 : 0; }

  // One echo line "%s %s = %s\n" (tag, label, value); nothing for a null
  // file or a cell without value. The tag "\float" prints the value with "%f".
  void file_output(FILE* file, char const* tag) const {
    if (file == nullptr || !have_value) return;
    std::string text;
    if constexpr (std::is_array_v<T>) {
      text = value;
    } else {
      if (tag != nullptr && std::strcmp(tag, "\\float") == 0) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(value));
        text = buf;
      } else {
        std::ostringstream out;
        out << value;
        text = out.str();
      }
    }
    implementation::write_echo_line(file, tag == nullptr ? "" : tag, label, text);
  }

  // The FITS header echo and the read-back of an int cell; defined with the
  // FITS image classes.
  void fits_output(FitsOutputImage* image);
  void fits_input(FitsInputImage* image);

 private:
  void report(const std::string& text, implementation::Conversion result) const {
    implementation::report_unreadable(label, option, CellTraits<T>::name, text, result);
  }

  void set_value_from(in_type v) {
    if constexpr (std::is_array_v<T>) {
      implementation::copy_text(value, sizeof value, v);
    } else {
      value = v;
    }
    have_value = 1;
  }
};

template <class T>
void ListElement<T>::Parse(object* owner) {
  parse_namelist(object::Buffer, owner);
  parse_commandline(object::Argc, object::Argv, owner);
}

using StringCell = ListElement<StringValue>;

}  // namespace pixcore
