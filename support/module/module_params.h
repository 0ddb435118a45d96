// A pipeline module's parameters as rows: one row per parameter holds its
// namelist key, option word and match, form, the field it writes, its
// "given" flag, default, usage line and echo line. From one array of rows
// the kit derives the namelist key table, the option rules, the defaults,
// the usage text and the verbose echo.
//
// Fields are named by pointer to member (module_field<&Record::member>), so
// the rows are constants; the records a run writes are bound to them at
// the call through module_records(&opts, &files, status). Two rows:
//
//   constexpr ModuleParam kRows[] = {
//       ModuleParam::namelist_file("-n", module_field<&Files::namelist>)
//           .required()
//           .usage("-n\tnamelist filename\n")
//           .echo("Input Namelist File = \t%s\n"),
//       ModuleParam::value("RATIO_1", "-mr1", module_field<&Options::ratio_1>)
//           .initially(1.0)
//           .usage("-mr1\tx value of GRF_to_mosaic pixel size ratio\n")
//           .echo("Input Mosaic Pixel Ratio  = %f %f\n")
//           .echo_also(module_field<&Options::ratio_2>),
//   };
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "support/module/module_args.h"
#include "support/module/module_kit.h"
#include "support/module/module_namelist.h"

// What a field holds; taken from the member's C++ type.
enum class FieldType {
  kNone,
  kText,    // char[N]: N bytes with the closing NUL
  kString,  // std::string: for modules with readers of their own; the kit's
            // namelist keys and option rules refuse it
  kInt,
  kFloat,
  kDouble,
};

// One data member of one of the module's records.
struct ParamField {
  const void* record = nullptr;             // tag of the record's type
  void* (*locate)(void* record) = nullptr;  // the member inside a record
  FieldType type = FieldType::kNone;
  std::size_t size = 0;  // bytes of the field

  constexpr bool empty() const { return locate == nullptr; }
};

namespace module_params_detail {

template <class M>
struct Member;
template <class R, class T>
struct Member<T R::*> {
  using Record = R;
  using Type = T;
};

// One tag per record type: the address of its `id`.
template <class R>
struct Tag {
  static constexpr char id = 0;
};

template <auto M>
void* locate(void* record) {
  using R = typename Member<decltype(M)>::Record;
  return &(static_cast<R*>(record)->*M);
}

template <class T>
constexpr FieldType type_of() {
  if constexpr (std::is_same_v<T, int>) {
    return FieldType::kInt;
  } else if constexpr (std::is_same_v<T, float>) {
    return FieldType::kFloat;
  } else if constexpr (std::is_same_v<T, double>) {
    return FieldType::kDouble;
  } else if constexpr (std::is_same_v<T, std::string>) {
    return FieldType::kString;
  } else {
    static_assert(std::is_array_v<T> && std::is_same_v<std::remove_extent_t<T>, char>,
                  "a parameter field is an int, float, double, std::string or char array");
    return FieldType::kText;
  }
}

}  // namespace module_params_detail

// module_field<&Record::member>: the row's reference to that member.
template <auto M>
constexpr ParamField module_field = ParamField{
    &module_params_detail::Tag<typename module_params_detail::Member<decltype(M)>::Record>::id,
    &module_params_detail::locate<M>,
    module_params_detail::type_of<typename module_params_detail::Member<decltype(M)>::Type>(),
    sizeof(typename module_params_detail::Member<decltype(M)>::Type)};

// The records of one run that the rows write into.
struct ModuleRecord {
  const void* tag;
  void* address;
};
using ModuleRecords = std::vector<ModuleRecord>;

template <class... R>
ModuleRecords module_records(R*... records) {
  return {ModuleRecord{&module_params_detail::Tag<R>::id, records}...};
}

// module_locate: the address of `field` in `records`. A row whose record
// is not bound is a fault of the module: throws std::logic_error.
void* module_locate(const ModuleRecords& records, const ParamField& field);

// How a parameter is read. The namelist converts by the field's type:
// text taken whole, int like atoi, float and double like atof.
enum class ParamForm {
  kValue,           // the option takes the next argument ("%s", "%d", "%f", "%lf")
  kTruncated,       // int: the option reads "%d", the namelist a real truncated toward 0
  kSwitch,          // the option takes no value and sets 1
  kToggle,          // the option takes no value and turns 0 to 1 and 1 to 0
  kPair,            // the option reads two ints, into the field and `second`
  kNamelistFile,    // the option naming the namelist file (text)
  kUnknownConsume,  // option only: "<prefix>_parse_args: unknown argument\n",
                    // and the next argument is consumed
};

// When a row's echo line is printed.
enum class EchoWhen {
  kAlways,
  kNamed,   // the row's text field is not empty
  kSet,     // the condition field (int) is not 0
  kEquals,  // the condition field (int) equals echo_equals
};

// The values a row's range accepts.
enum class ParamRange {
  kNone,
  kClosed,   // low <= value <= high
  kAtLeast,  // value >= low
  kAbove,    // value > low
};

// One parameter. Build it with one of the static functions and add what
// it has with the chained ones; a row without key or option is not read
// from that source. Flags, conditions, pairs and the switch and toggle
// forms take int fields: another field stops the build of a constexpr
// row table (and throws std::logic_error elsewhere).
struct ModuleParam {
  const char* key = nullptr;     // namelist key: exact, case-sensitive
  const char* option = nullptr;  // option word, e.g. "-ms1"
  OptionMatch match = OptionMatch::kPrefix;
  ParamForm form = ParamForm::kValue;
  ParamField field;
  ParamField second;  // kPair: the second value
  ParamField given;   // int set to 1 when the key is read or the option takes effect
  double default_number = 0.0;
  const char* default_text = nullptr;  // null: the cleared field stays ""
  const char* usage_text = nullptr;    // whole line(s) of the usage text
  bool is_required = false;            // listed under "Required arguments:"
  const char* echo_format = nullptr;   // after "<prefix>_parse_args: "
  int echo_rank = 0;                   // place in the echo; 0: row order
  ParamField echo_second;              // a second value on the echo line
  bool echo_with_length = false;       // the text's length follows its value
  EchoWhen echo_when = EchoWhen::kAlways;
  ParamField echo_condition;
  int echo_equals = 0;
  // The accepted values and the message of a value outside them. The kit
  // does not check them; a module checks with module_in_range.
  bool has_range = false;
  ParamRange range_kind = ParamRange::kNone;
  double low = 0.0, high = 0.0;
  const char* out_of_range = nullptr;
  bool is_output_name = false;  // a file the run writes: kept with a leading "!"

  static constexpr ModuleParam value(const char* key, const char* option, ParamField field) {
    return make(key, option, ParamForm::kValue, field);
  }
  static constexpr ModuleParam truncated(const char* key, const char* option, ParamField field) {
    return make(key, option, ParamForm::kTruncated, int_field(field));
  }
  static constexpr ModuleParam flag(const char* key, const char* option, ParamField field) {
    return make(key, option, ParamForm::kSwitch, int_field(field));
  }
  static constexpr ModuleParam toggle(const char* key, const char* option, ParamField field) {
    return make(key, option, ParamForm::kToggle, int_field(field));
  }
  static constexpr ModuleParam pair(const char* key, const char* option, ParamField first,
                                    ParamField other) {
    ModuleParam p = make(key, option, ParamForm::kPair, int_field(first));
    p.second = int_field(other);
    return p;
  }
  static constexpr ModuleParam namelist_file(const char* option, ParamField field) {
    return make(nullptr, option, ParamForm::kNamelistFile, text_field(field));
  }
  static constexpr ModuleParam unknown(const char* option) {
    return make(nullptr, option, ParamForm::kUnknownConsume, ParamField{});
  }

  constexpr ModuleParam exact() const {
    ModuleParam p = *this;
    p.match = OptionMatch::kExact;
    return p;
  }
  // Options told by length or by a later character (OptionMatch).
  constexpr ModuleParam at_most() const {
    ModuleParam p = *this;
    p.match = OptionMatch::kAtMost;
    return p;
  }
  constexpr ModuleParam char_at() const {
    ModuleParam p = *this;
    p.match = OptionMatch::kCharAt;
    return p;
  }
  constexpr ModuleParam initially(int v) const { return initially(static_cast<double>(v)); }
  constexpr ModuleParam initially(double v) const {
    ModuleParam p = *this;
    p.default_number = v;
    return p;
  }
  constexpr ModuleParam initially(const char* text) const {
    ModuleParam p = *this;
    p.default_text = text;
    return p;
  }
  constexpr ModuleParam marks(ParamField given_flag) const {
    ModuleParam p = *this;
    p.given = int_field(given_flag);
    return p;
  }
  constexpr ModuleParam usage(const char* text) const {
    ModuleParam p = *this;
    p.usage_text = text;
    return p;
  }
  constexpr ModuleParam required() const {
    ModuleParam p = *this;
    p.is_required = true;
    return p;
  }
  constexpr ModuleParam echo(const char* format) const { return echo(0, format); }
  constexpr ModuleParam echo(int rank, const char* format) const {
    ModuleParam p = *this;
    p.echo_rank = rank;
    p.echo_format = format;
    return p;
  }
  constexpr ModuleParam echo_also(ParamField other) const {
    ModuleParam p = *this;
    p.echo_second = other;
    return p;
  }
  constexpr ModuleParam echo_length() const {
    ModuleParam p = *this;
    text_field(p.field);
    p.echo_with_length = true;
    return p;
  }
  constexpr ModuleParam echo_if_named() const {
    ModuleParam p = *this;
    text_field(p.field);
    p.echo_when = EchoWhen::kNamed;
    return p;
  }
  constexpr ModuleParam echo_if_set(ParamField condition) const {
    ModuleParam p = *this;
    p.echo_when = EchoWhen::kSet;
    p.echo_condition = int_field(condition);
    return p;
  }
  constexpr ModuleParam echo_if(ParamField condition, int equals) const {
    ModuleParam p = echo_if_set(condition);
    p.echo_when = EchoWhen::kEquals;
    p.echo_equals = equals;
    return p;
  }
  constexpr ModuleParam range(double lo, double hi, const char* message) const {
    return ranged(ParamRange::kClosed, lo, hi, message);
  }
  constexpr ModuleParam at_least(double lo, const char* message) const {
    return ranged(ParamRange::kAtLeast, lo, 0.0, message);
  }
  constexpr ModuleParam above(double lo, const char* message) const {
    return ranged(ParamRange::kAbove, lo, 0.0, message);
  }
  constexpr ModuleParam output_name() const {
    ModuleParam p = *this;
    p.is_output_name = true;
    return p;
  }

 private:
  constexpr ModuleParam ranged(ParamRange kind, double lo, double hi, const char* message) const {
    ModuleParam p = *this;
    p.has_range = true;
    p.range_kind = kind;
    p.low = lo;
    p.high = hi;
    p.out_of_range = message;
    return p;
  }
  static constexpr ParamField int_field(ParamField f) {
    if (f.type != FieldType::kInt) throw std::logic_error("this parameter field must be an int");
    return f;
  }
  static constexpr ParamField text_field(ParamField f) {
    if (f.type != FieldType::kText) throw std::logic_error("this parameter field must be text");
    return f;
  }
  static constexpr ModuleParam make(const char* key, const char* option, ParamForm form,
                                    ParamField field) {
    ModuleParam p;
    p.key = key;
    p.option = option;
    p.form = form;
    p.field = field;
    return p;
  }
};

// module_in_range: whether `value` lies in the row's range (always, for a
// row without one).
constexpr bool module_in_range(const ModuleParam& p, double value) {
  switch (p.range_kind) {
    case ParamRange::kClosed:
      return value >= p.low && value <= p.high;
    case ParamRange::kAtLeast:
      return value >= p.low;
    case ParamRange::kAbove:
      return value > p.low;
    case ParamRange::kNone:
      break;
  }
  return true;
}

// The rows of a table, for range-for.
inline const ModuleParam* begin(const ModuleParams& params) { return params.rows; }
inline const ModuleParam* end(const ModuleParams& params) { return params.rows + params.count; }

template <std::size_t N>
constexpr ModuleParams make_param_table(const ModuleParam (&rows)[N]) {
  return ModuleParams{rows, N};
}

// module_namelist_keys: the namelist key table of the rows that have a key.
std::vector<NamelistKey> module_namelist_keys(const ModuleParams& params,
                                              const ModuleRecords& records);

// module_option_rules: the option rules of the rows that have an option,
// in row order (the first matching rule applies). seen[i] (one slot per
// row, resized here) is set to 1 when row i's option took effect.
std::vector<OptionRule> module_option_rules(const ModuleParams& params,
                                            const ModuleRecords& records, std::vector<int>* seen);

// module_set_defaults: writes each row's default into its field: a number
// row's default (0 without one), a text row's text (left as it is without
// one).
void module_set_defaults(const ModuleParams& params, const ModuleRecords& records);

// module_store_value: writes `value` into the row's field for modules
// with readers of their own: a text whole (a char array cut to its size),
// an int like atoi (a kTruncated row's namelist value: a real truncated
// toward 0), a float or double like atof; then sets the row's "given" flag.
void module_store_value(const ModuleParam& p, const ModuleRecords& records,
                        const std::string& value, bool from_namelist);

// module_print_usage: "Usage:\n\n", "Required arguments:\n", the usage
// lines of the required rows, "Optional arguments:\n", those of the
// others, each group in row order.
void module_print_usage(const ModuleParams& params);

// module_print_echo: the verbose echo: for each row with an echo line whose
// condition holds, "<prefix>_parse_args: " and its line, by rank (rows of
// one rank in row order). The line's conversions take, in turn, the row's
// value, the echo_also value and the text's length: "%s" a text, "%d" an
// int, "%f", "%g" and "%e" a real.
void module_print_echo(const ModuleSpec& spec, const ModuleRecords& records);

// module_print_echo_line: `prefix` and the row's echo line with its values,
// whatever its condition; for modules that place the lines themselves.
void module_print_echo_line(const char* prefix, const ModuleParam& p, const ModuleRecords& records);
