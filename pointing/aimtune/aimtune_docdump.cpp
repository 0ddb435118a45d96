// The doc dump of aimtune: its usage text, its parameter rows
// (AimtuneParamRow) and the tables of its message-code file.
#include <cstdio>
#include <string>

#include "docs/gen/doc_code_file.h"
#include "pointing/aimtune/aimtune_param_rows.h"
#include "pointing/aimtune/aimtune_steps.h"

namespace skyweave::runlog {
extern const CodeFileTable kProgramCodeFile;
}

namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// The accepted range, as the row's check applies it.
std::string range_of(const AimtuneParamRow& row) {
  switch (row.range) {
    case AimtuneRange::kClosed:
      return ", " + number(row.low) + " to " + number(row.high);
    case AimtuneRange::kAtLeast:
      return ", at least " + number(row.low);
    case AimtuneRange::kAbove:
      return ", above " + number(row.low);
    case AimtuneRange::kNone:
      break;
  }
  return "";
}

DocParam param_of(const AimtuneParamRow& row) {
  DocParam d;
  d.key = row.key;
  d.option = row.option;
  if (row.label) d.keyword = std::string(row.label) + (row.label2 ? std::string(" ") + row.label2 : "");
  if (row.text) {
    d.type = row.output_name ? "file name (output)" : "text";
    d.default_value = AimtuneFiles{}.*row.text;
  } else {
    d.type = (row.real ? "double" : "int") + range_of(row);
    d.default_value = number(row.initial);
  }
  return d;
}

DocFacts facts() {
  DocFacts f = code_file_facts("aimtune", "aimtune", skyweave::runlog::kProgramCodeFile);
  std::size_t count = 0;
  const AimtuneParamRow* rows = aimtune_param_rows(&count);
  for (std::size_t i = 0; i < count; ++i) f.params.push_back(param_of(rows[i]));
  return f;
}

}  // namespace

int main(int argc, char** argv) { return doc_dump_main(argc, argv, aimtune_print_usage, facts()); }
