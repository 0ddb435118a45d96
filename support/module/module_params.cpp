/*
 * Derives key tables, option rules, defaults, usage text and echo from one table of parameter
 * rows. A row names its field by a record tag and a locate function; module_locate joins that with
 * the records bound for this run to get a real address. The derived keys and rules hold such raw
 * addresses, so the records must outlive them. Writing goes by the field's type, and the echo
 * reads the same fields back, so it shows what they hold when it is printed.
 */
#include "support/module/module_params.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

// Tags are compared by address, one per record type, so if two records of one type are bound the
// first is used.
void* module_locate(const ModuleRecords& records, const ParamField& field) {
  for (const ModuleRecord& r : records) {
    if (r.tag == field.record) return field.locate(r.address);
  }
  throw std::logic_error("a parameter row names a record that is not bound");
}

namespace {

KeyConversion key_conversion(const ModuleParam& p) {
  // Tested before the type, because a truncated row has an int field and would otherwise become
  // kInt: "2.7e1" must give 27, not 2.
  if (p.form == ParamForm::kTruncated) return KeyConversion::kTruncInt;
  switch (p.field.type) {
    case FieldType::kText:
      return KeyConversion::kString;
    case FieldType::kInt:
      return KeyConversion::kInt;
    case FieldType::kFloat:
      return KeyConversion::kFloat;
    case FieldType::kDouble:
      return KeyConversion::kDouble;
    case FieldType::kString:
      throw std::logic_error("the kit's namelist reads no std::string field");
    case FieldType::kNone:
      break;
  }
  // A key row without a field is still a known key; its value is accepted and dropped.
  return KeyConversion::kIgnore;
}

OptionValue option_value(const ModuleParam& p) {
  // The form decides first; only kValue and kNamelistFile go on to the field's type. A truncated
  // row is a plain int here, since just its namelist value may be a real.
  switch (p.form) {
    case ParamForm::kSwitch:
      return OptionValue::kSwitch;
    case ParamForm::kToggle:
      return OptionValue::kToggle;
    case ParamForm::kPair:
      return OptionValue::kIntPair;
    case ParamForm::kUnknownConsume:
      return OptionValue::kUnknownConsume;
    case ParamForm::kTruncated:
      return OptionValue::kInt;
    case ParamForm::kValue:
    case ParamForm::kNamelistFile:
      break;
  }
  switch (p.field.type) {
    case FieldType::kText:
      return OptionValue::kString;
    case FieldType::kInt:
      return OptionValue::kInt;
    case FieldType::kFloat:
      return OptionValue::kFloat;
    case FieldType::kDouble:
      return OptionValue::kDouble;
    case FieldType::kString:
      throw std::logic_error("the kit's options read no std::string field");
    case FieldType::kNone:
      break;
  }
  return OptionValue::kNone;
}

void* locate_or_null(const ModuleRecords& records, const ParamField& field) {
  // An empty field is normal, for example a row without a "given" flag, and becomes null. A field
  // whose record is not bound still throws.
  return field.empty() ? nullptr : module_locate(records, field);
}

int* flag_of(const ModuleRecords& records, const ParamField& field) {
  return static_cast<int*>(locate_or_null(records, field));
}

}  // namespace

std::vector<NamelistKey> module_namelist_keys(const ModuleParams& params,
                                              const ModuleRecords& records) {
  std::vector<NamelistKey> keys;
  for (const ModuleParam& p : params) {
    if (p.key == nullptr) continue;
    keys.push_back(NamelistKey{p.key, key_conversion(p), locate_or_null(records, p.field),
                               p.field.size, flag_of(records, p.given)});
  }
  return keys;
}

std::vector<OptionRule> module_option_rules(const ModuleParams& params,
                                            const ModuleRecords& records, std::vector<int>* seen) {
  // Sized before the loop because each rule keeps a pointer into this vector. The caller must not
  // resize or destroy it while the rules are in use.
  seen->assign(params.count, 0);
  std::vector<OptionRule> rules;
  for (std::size_t i = 0; i < params.count; ++i) {
    const ModuleParam& p = params.rows[i];
    if (p.option == nullptr) continue;
    rules.push_back(OptionRule{p.option, p.match, option_value(p), locate_or_null(records, p.field),
                               p.field.size, locate_or_null(records, p.second), &(*seen)[i]});
  }
  return rules;
}

// Rows run in order, so when two rows share a field the later number default stands, even if it is
// just the implicit 0.
void module_set_defaults(const ModuleParams& params, const ModuleRecords& records) {
  for (const ModuleParam& p : params) {
    if (p.field.empty()) continue;
    void* at = module_locate(records, p.field);
    switch (p.field.type) {
      case FieldType::kText:
        if (p.default_text != nullptr) {
          std::snprintf(static_cast<char*>(at), p.field.size, "%s", p.default_text);
        }
        break;
      case FieldType::kInt:
        *static_cast<int*>(at) = static_cast<int>(p.default_number);
        break;
      case FieldType::kFloat:
        *static_cast<float*>(at) = static_cast<float>(p.default_number);
        break;
      case FieldType::kDouble:
        *static_cast<double*>(at) = p.default_number;
        break;
      case FieldType::kString:
        if (p.default_text != nullptr) *static_cast<std::string*>(at) = p.default_text;
        break;
      case FieldType::kNone:
        break;
    }
  }
}

// The row must have a field, as module_locate throws for an empty one. Nothing is checked here:
// "abc" stores 0 in a number field and still sets the flag.
void module_store_value(const ModuleParam& p, const ModuleRecords& records,
                        const std::string& value, bool from_namelist) {
  void* at = module_locate(records, p.field);
  // From the namelist "2.9e1" is read as a real and stored as 29; from the command line atoi stops
  // at the '.' and stores 2.
  const bool truncate = from_namelist && p.form == ParamForm::kTruncated;
  switch (p.field.type) {
    case FieldType::kString:
      *static_cast<std::string*>(at) = value;
      break;
    case FieldType::kText:
      std::snprintf(static_cast<char*>(at), p.field.size, "%s", value.c_str());
      break;
    case FieldType::kInt:
      *static_cast<int*>(at) =
          truncate ? static_cast<int>(std::atof(value.c_str())) : std::atoi(value.c_str());
      break;
    case FieldType::kFloat:
      *static_cast<float*>(at) = static_cast<float>(std::atof(value.c_str()));
      break;
    case FieldType::kDouble:
      *static_cast<double*>(at) = std::atof(value.c_str());
      break;
    case FieldType::kNone:
      break;
  }
  if (int* given = flag_of(records, p.given)) *given = 1;
}

void module_print_usage(const ModuleParams& params) {
  std::printf("Usage:\n\n");
  // Two passes over the same rows, required ones first, keep row order within each group.
  for (bool required : {true, false}) {
    std::printf(required ? "Required arguments:\n" : "Optional arguments:\n");
    for (const ModuleParam& p : params) {
      if (p.usage_text != nullptr && p.is_required == required) std::printf("%s", p.usage_text);
    }
  }
}

namespace {

// One value of an echo line: a text or a number.
struct EchoValue {
  const char* text = nullptr;
  double number = 0.0;
};

// Numbers are widened to double, which holds every 32-bit int exactly. A text is only pointed to,
// so the record must stay unchanged until the line is printed.
EchoValue value_of(const ModuleRecords& records, const ParamField& field) {
  EchoValue v;
  if (field.empty()) return v;
  const void* at = module_locate(records, field);
  switch (field.type) {
    case FieldType::kText:
      v.text = static_cast<const char*>(at);
      break;
    case FieldType::kInt:
      v.number = *static_cast<const int*>(at);
      break;
    case FieldType::kFloat:
      v.number = *static_cast<const float*>(at);
      break;
    case FieldType::kDouble:
      v.number = *static_cast<const double*>(at);
      break;
    case FieldType::kString:
      v.text = static_cast<const std::string*>(at)->c_str();
      break;
    case FieldType::kNone:
      break;
  }
  return v;
}

// Prints `format`, each conversion with the next value passed in the type
// its letter asks for, so a line can never read a value of another type.
void print_line(const std::string& format, const std::vector<EchoValue>& values) {
  std::size_t next = 0, at = 0;
  while (at < format.size()) {
    std::size_t pct = format.find('%', at);
    if (pct == std::string::npos) pct = format.size();
    std::fwrite(format.data() + at, 1, pct - at, stdout);
    if (pct == format.size()) break;
    // Skips flags, width, precision and 'l' to reach the conversion letter: in "%5.2f" it finds
    // 'f', and spec becomes the whole "%5.2f". For "%%" it stops at the second '%', which takes no
    // value.
    const std::size_t letter = format.find_first_not_of("0123456789.-+ #l", pct + 1);
    if (letter == std::string::npos) break;
    const std::string spec = format.substr(pct, letter - pct + 1);
    // A conversion beyond the last value prints 0 or an empty text instead of reading a missing
    // argument.
    const EchoValue v = next < values.size() ? values[next] : EchoValue{};
    switch (format[letter]) {
      case '%':
        std::fputc('%', stdout);
        break;
      case 's':
        std::printf(spec.c_str(), v.text != nullptr ? v.text : "");
        ++next;
        break;
      case 'd':
      case 'i':
        std::printf(spec.c_str(), static_cast<int>(v.number));
        ++next;
        break;
      default:
        std::printf(spec.c_str(), v.number);
        ++next;
        break;
    }
    at = letter + 1;
  }
}

// The pointers are used without a null check. That rests on the row builders: echo_if_named
// demands a text field, echo_if_set and echo_if an int condition.
bool echo_holds(const ModuleParam& p, const ModuleRecords& records) {
  switch (p.echo_when) {
    case EchoWhen::kAlways:
      return true;
    case EchoWhen::kNamed:
      return static_cast<const char*>(module_locate(records, p.field))[0] != '\0';
    case EchoWhen::kSet:
      return *flag_of(records, p.echo_condition) != 0;
    case EchoWhen::kEquals:
      return *flag_of(records, p.echo_condition) == p.echo_equals;
  }
  return false;
}

}  // namespace

void module_print_echo_line(const char* prefix, const ModuleParam& p,
                            const ModuleRecords& records) {
  // The order here is the order the format's conversions use: field, second value, length. For
  // "m42.fits" with echo_length, "%s %d" prints "m42.fits 8". The length needs a text in
  // values[0], which echo_length ensures.
  std::vector<EchoValue> values = {value_of(records, p.field)};
  if (!p.echo_second.empty()) values.push_back(value_of(records, p.echo_second));
  if (p.echo_with_length) {
    EchoValue length;
    length.number = static_cast<double>(std::strlen(values[0].text));
    values.push_back(length);
  }
  std::fputs(prefix, stdout);
  print_line(p.echo_format, values);
}

void module_print_echo(const ModuleSpec& spec, const ModuleRecords& records) {
  std::vector<const ModuleParam*> lines;
  for (const ModuleParam& p : spec.params) {
    if (p.echo_format != nullptr) lines.push_back(&p);
  }
  // The sort must be stable, since rows left at rank 0 rely on table order. Ranks 0, 2, 0, 1 print
  // as rows 1, 3, 4, 2.
  std::stable_sort(lines.begin(), lines.end(), [](const ModuleParam* a, const ModuleParam* b) {
    return a->echo_rank < b->echo_rank;
  });
  const std::string prefix = std::string(spec.prefix) + "_parse_args: ";
  for (const ModuleParam* p : lines) {
    if (echo_holds(*p, records)) module_print_echo_line(prefix.c_str(), *p, records);
  }
}
