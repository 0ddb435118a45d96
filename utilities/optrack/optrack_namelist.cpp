// Flag-value pairs from a namelist section, applied through param_begin.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "utilities/optrack/optrack.h"

namespace {

// A namelist line longer than this is refused (it would read as two lines).
constexpr std::size_t kNamelistLineMax = 255;

struct NamelistFile {
  std::ifstream in;
  std::string name;
  int line_number = 0;
  bool too_long = false;
};

// The next line; false at the end of the file or at a line too long
// (reported, too_long set).
bool next_line(NamelistFile* f, std::string* line) {
  if (!std::getline(f->in, *line)) return false;
  ++f->line_number;
  if (line->size() > kNamelistLineMax) {
    std::printf("ERROR: line %d of NAMELIST file \"%s\" is longer than 255 characters\n",
                f->line_number, f->name.c_str());
    f->too_long = true;
    return false;
  }
  return true;
}

std::string first_word(const std::string& line) {
  std::istringstream words(line);
  std::string word;
  words >> word;
  return word;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Step 3: true when a line of the section's name was found.
bool find_section(NamelistFile* f, const char* section) {
  std::string line;
  while (next_line(f, &line))
    if (upper(first_word(line)) == section) return true;
  return false;
}

// Step 4 for one line: appends its flag and value to `args`.
void take_line(std::string line, std::vector<std::string>* args) {
  for (std::size_t i = 1; i < line.size(); ++i)
    if (line[i] == '=' || line[i] == '\'' || line[i] == '"') line[i] = ' ';
  std::istringstream words(line);
  std::string key, value;
  if (!(words >> key >> value)) {
    std::printf("CAUTION: Malformed line in NAMELIST IGNORED: \"%s\"\n", line.c_str());
  } else if (key.size() < 2) {
    std::printf("CAUTION: Malformed token in NAMELIST IGNORED: \"%s\"\n", key.c_str());
  } else {
    args->push_back("-" + key.substr(2));
    args->push_back(value);
  }
}

// Step 4 and 5: the section's lines up to the end token. False when a
// line is too long.
bool read_section(NamelistFile* f, const char* end_token, std::vector<std::string>* args) {
  std::string line;
  while (next_line(f, &line)) {
    const std::string word = first_word(line);
    if (word.empty() || word[0] == '#') continue;
    if (word == end_token) return true;
    take_line(line, args);
  }
  if (f->too_long) return false;
  std::printf("CAUTION: ERROR IN NAMELIST, %s -- \"&END\" not found.\n", f->name.c_str());
  std::printf("         IGNORING LACK OF \"&END\". \n\n");
  return true;
}

const char* namelist_name(int argc, char** argv) {
  for (int i = 1; i <= argc - 2; ++i)
    if (std::strcmp(argv[i], "-n") == 0) return argv[i + 1];
  return nullptr;
}

}  // namespace

int nl_process(int argc, char** argv, const char* program, const char* version,
               const char* section, const char* end_token) {
  const char* name = namelist_name(argc, argv);
  if (name == nullptr) return 0;
  NamelistFile f;
  f.name = name;
  f.in.open(name);
  if (!f.in) {
    std::printf("Error opening NAMELIST file: \"%s\"", name);
    std::printf(" in routine nl_process()\n\a");
    return -1;
  }
  if (!find_section(&f, section)) {
    if (f.too_long) return -1;
    std::printf("WARNING: ERROR IN NAMELIST, %s -- \"%s\" not found.\n", name, section);
    std::printf("         IGNORING NAMELIST. \n\n");
    return 0;
  }
  std::vector<std::string> args{""};
  if (!read_section(&f, end_token, &args)) return -1;
  f.in.close();
  std::vector<char*> list;
  for (std::string& a : args) list.push_back(a.data());
  const int rc = param_begin(static_cast<int>(list.size()), list.data(), program, version);
  return rc != 0 ? rc : 0;
}
