/*
 * Translates a ModuleSpec into the text cells of the reference tables. Each parameter row passes
 * through module_doc_param, which joins its form and range into the type cell and takes the label
 * from its echo format; null strings become empty cells. module_doc_facts uses the overload
 * without records, so its defaults come from the rows themselves, while the other overload
 * replaces them with values read from the records.
 */
#include "docs/gen/doc_module.h"

#include <cstdio>
#include <string>

#include "support/module/module_params.h"

namespace {

std::string number_text(double value) {
  char text[32];
  // %g drops trailing zeros and keeps six significant digits, so 3600.0 reads 3600 and 1234567
  // would read 1.23457e+06.
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The accepted values, as the row's check applies them.
std::string range_of(const ModuleParam& p) {
  switch (p.range_kind) {
    case ParamRange::kClosed:
      return ", " + number_text(p.low) + " to " + number_text(p.high);
    case ParamRange::kAtLeast:
      return ", at least " + number_text(p.low);
    case ParamRange::kAbove:
      return ", above " + number_text(p.low);
    case ParamRange::kNone:
      break;
  }
  return "";
}

std::string form_of(const ModuleParam& p) {
  // The form is tested before the field type because it says more about what the user types: a
  // switch is shown as such whatever type its field has. Other forms fall through to the
  // output-name flag and then to the plain type.
  switch (p.form) {
    case ParamForm::kSwitch:
      return "switch";
    case ParamForm::kToggle:
      return "toggle";
    case ParamForm::kPair:
      return "int pair";
    case ParamForm::kNamelistFile:
      return "file name";
    case ParamForm::kTruncated:
      return "int (a namelist real is truncated)";
    default:
      break;
  }
  if (p.is_output_name) return "file name (output)";
  switch (p.field.type) {
    case FieldType::kText:
    case FieldType::kString:
      return "text";
    case FieldType::kInt:
      return "int";
    case FieldType::kFloat:
      return "float";
    case FieldType::kDouble:
      return "double";
    case FieldType::kNone:
      break;
  }
  return "";
}

std::string type_of(const ModuleParam& p) { return form_of(p) + range_of(p); }

std::string default_of(const ModuleParam& p) {
  if (p.form == ParamForm::kNamelistFile) return "";
  // Text fields take their default from default_text and other types from default_number, so the
  // field type decides which of the two is read.
  if (p.field.type == FieldType::kText || p.field.type == FieldType::kString) {
    return p.default_text ? p.default_text : "";
  }
  return number_text(p.default_number);
}

// The label of the row's echo line: its text before the first conversion
// and the last '=' ahead of it (a label may hold "0=no"), without the
// blanks around it.
std::string echo_label(const ModuleParam& p) {
  if (p.echo_format == nullptr) return "";
  std::string label = p.echo_format;
  // For "Flag (0=no) = %d" this leaves "Flag (0=no) = ", the next cut drops the last '=' and the
  // trim gives "Flag (0=no)". A format without '%' or '=' isn't shortened by that cut, since
  // substr with npos keeps the whole text; a colon at the end is trimmed as well.
  label = label.substr(0, label.find('%'));
  label = label.substr(0, label.rfind('='));
  const std::size_t first = label.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return label.substr(first, label.find_last_not_of(" \t:") - first + 1);
}

DocCodeTable code_table(const char* title, const CodeTable& table) {
  DocCodeTable t{title, {}};
  for (std::size_t i = 0; i < table.count; ++i) {
    t.rows.push_back({doc_hex(static_cast<unsigned>(table.rows[i].code), 4), table.rows[i].name});
  }
  return t;
}

std::string exit_status(const ModuleSpec& spec) {
  std::string text =
      "The status word is (function code << 16) | message code, 0 for success; a failed "
      "FITS-library call is (function code << 16) | 0x1000 | its status. ";
  // As an example of the status word, function 0x20 with library status 104 gives 0x201068; the
  // policy chooses whether the process exits with that word or with 64.
  text += spec.exit_policy == ExitPolicy::kSixtyFour
              ? "The run prints the status decoded by the tables below and exits with 0 on "
                "success and 64 on any failure."
              : "The run prints the status decoded by the tables below and exits with the "
                "status word itself.";
  if (!spec.handler_strips_fits_flag) {
    text += " The printed message code keeps the 0x1000 mark of a FITS-library failure.";
  }
  return text;
}

}  // namespace

DocParam module_doc_param(const ModuleParam& p) {
  DocParam d;
  d.key = p.key ? p.key : "";
  d.option = p.option ? p.option : "";
  d.keyword = echo_label(p);
  d.type = type_of(p);
  d.default_value = default_of(p);
  d.required = p.is_required;
  d.usage = p.usage_text ? p.usage_text : "";
  return d;
}

DocParam module_doc_param(const ModuleParam& p, const ModuleRecords& records) {
  DocParam d = module_doc_param(p);
  // Rows without a field have no place in the records to read, and a namelist file shows no
  // default, so both keep what the row gave.
  if (p.field.empty() || p.form == ParamForm::kNamelistFile) return d;
  const void* at = module_locate(records, p.field);
  // The address is untyped, so each cast must match the field's declared type. A kText field is
  // the character array itself, read up to its terminating null, whereas kString points to a
  // std::string object.
  switch (p.field.type) {
    case FieldType::kText:
      d.default_value = static_cast<const char*>(at);
      break;
    case FieldType::kString:
      d.default_value = *static_cast<const std::string*>(at);
      break;
    case FieldType::kInt:
      d.default_value = number_text(*static_cast<const int*>(at));
      break;
    case FieldType::kFloat:
      d.default_value = number_text(*static_cast<const float*>(at));
      break;
    case FieldType::kDouble:
      d.default_value = number_text(*static_cast<const double*>(at));
      break;
    case FieldType::kNone:
      break;
  }
  return d;
}

DocFacts module_doc_facts(const ModuleSpec& spec) {
  DocFacts facts;
  facts.kind = "module";
  facts.exit_status = exit_status(spec);
  for (const ModuleParam& p : spec.params) {
    // Rows of the kUnknownConsume form are left out of the reference table.
    if (p.form != ParamForm::kUnknownConsume) facts.params.push_back(module_doc_param(p));
  }
  facts.codes.push_back(code_table("Function codes", spec.functions));
  facts.codes.push_back(code_table("Message codes", spec.messages));
  return facts;
}
