// Declaring parameters and parsing the command line into them.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "utilities/optrack/optrack.h"
#include "utilities/optrack/optrack_state.h"

namespace {

// A writable copy with its terminating null: the parse_to_ cutters write into their text, and
// declarations may be string literals.
std::vector<char> editable(const char* text) {
  return std::vector<char>(text, text + std::strlen(text) + 1);
}

// "flag name description words"
void parse_description(OptrackParam* p, const char* description) {
  std::vector<char> text = editable(description);
  char* name = parse_to_blank(text.data());
  char* rest = parse_to_blank(name);
  // The cuts have ended the buffer after the flag; assigning to the strings copies the pieces
  // before the buffer goes.
  p->flag = text.data();
  p->name = name;
  p->description = rest;
}

// "type[n]:unit qualifier default default-text"
void parse_type_text(OptrackParam* p, const char* type_text) {
  std::vector<char> text = editable(type_text);
  // Blanks are cut before the colon because parse_to_colon turns later colons into blanks, which
  // would split a default such as 12:30. For "float[3]:deg - 1,2,3" the blank cuts leave
  // "float[3]:deg", the colon cut gives unit "deg", and the bracket cut leaves type "float" and
  // size "3]".
  char* qualifier = parse_to_blank(text.data());
  char* default_value = parse_to_blank(qualifier);
  char* default_text = parse_to_blank(default_value);
  p->qualifier = qualifier;
  p->default_value = default_value;
  p->default_text = default_text;
  char* unit = parse_to_colon(text.data());
  char* size = parse_to_bracket(text.data());
  p->unit = unit;
  p->type = text.data();
  p->array_size = 0;
  // "3]" reads as 3; without a bracket the text is empty, nothing is read, and 0 marks a single
  // value.
  std::sscanf(size, "%d", &p->array_size);
  // The default stands until take_pairs overwrites it; if both are empty, convert reports the
  // parameter as missing.
  p->value = p->default_value;
}

OptrackParam* find_flag(const char* flag) {
  for (OptrackParam& p : optrack_state().params)
    if (p.flag == flag) return &p;
  return nullptr;
}

// Step 3: flag-value pairs. Result 0 or -1 (message and help printed).
int take_pairs(int argc, char** argv) {
  // The word after a flag is taken as its value whatever it looks like, so "-x -5" gives -5; a
  // repeated flag keeps its last value.
  for (int i = 1; i < argc; i += 2) {
    OptrackParam* p = find_flag(argv[i]);
    if (p == nullptr) {
      std::printf("ERROR: Unrecognized command line flag: %s\n\n", argv[i]);
      print_help();
      return -1;
    }
    if (i + 1 >= argc) {
      std::printf("ERROR: No value specified for %s parameter\n\n", argv[i]);
      print_help();
      return -1;
    }
    // The program's text buffers hold 256 characters.
    if (std::strlen(argv[i + 1]) > static_cast<std::size_t>(kOptrackMaxValue)) {
      std::printf("ERROR: Value of %s parameter is longer than 255 characters\n\n", argv[i]);
      print_help();
      return -1;
    }
    p->given = true;
    p->value = argv[i + 1];
  }
  return 0;
}

// Step 4 for one parameter. Result 0, -1 or -2 (messages printed).
int convert(const OptrackParam& p) {
  if (p.value.empty()) {
    std::printf("ERROR: Required command line parameter is missing:%s\n\n", p.flag.c_str());
    print_help();
    return -1;
  }
  const int rc = p.array_size > 0
                     ? get_array_values(p.target, p.type.c_str(), p.value.c_str(), p.array_size)
                     : get_one_value(p.target, 0, p.type.c_str(), p.value.c_str());
  if (rc == -1) {
    std::printf("optrack: PROGAMMING ERROR: Unrecognized data type: %s for %s\n", p.type.c_str(),
                p.flag.c_str());
    return -1;
  }
  if (rc == -2) {
    std::printf("ERROR: Too many values specified for: %s parameter.\n\n", p.flag.c_str());
    print_help();
    return -2;
  }
  // The %i format also reads hexadecimal, so 0x10 sets 16; a text that is no number keeps the old
  // verbosity.
  if (p.name == "VERBOSE") std::sscanf(p.value.c_str(), "%i", &optrack_state().verbosity);
  return 0;
}

}  // namespace

void param(void* target, const char* description, const char* type_text) {
  OptrackState& s = optrack_state();
  if (static_cast<int>(s.params.size()) >= kOptrackMaxParams) {
    std::printf("optrack: PROGRAMMING ERROR: too many parameters defined\n");
    return;
  }
  OptrackParam p;
  parse_description(&p, description);
  parse_type_text(&p, type_text);
  p.target = target;
  s.params.push_back(std::move(p));
}

// Values persist in the library state, so a call made after nl_process starts from the pairs
// already applied and replaces only those given again.
int param_begin(int argc, char** argv, const char* program, const char* version) {
  OptrackState& s = optrack_state();
  s.program = program;
  s.version = removeCvs(version);
  if (argc <= 1) {
    print_help();
    return -1;
  }
  if (take_pairs(argc, argv) != 0) return -1;
  // Stops at the first failure, when parameters declared earlier have already reached their
  // targets.
  for (const OptrackParam& p : s.params) {
    const int rc = convert(p);
    if (rc != 0) return rc;
  }
  return 0;
}
