/*
 * Takes the namelist name from the command line, reads that file whole into memory and stores the
 * items of one section through the caller's key table. Control runs straight through: name, text,
 * section offset, then item after item. The first step that fails sets the status code and ends
 * the run, but items stored before a rejected one stay stored. Arguments without a namelist name
 * are no error and leave the code as it was.
 */
#include "support/module/module_namelist.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "support/header/namelist_item.h"
#include "support/module/module_numbers.h"
#include "support/output/output_file.h"

void module_namelist_name(const ModuleSpec& spec, int argc, char** argv, char* name,
                          std::size_t size) {
  name[0] = '\0';
  // The scan goes on after a hit, so a later "-n" replaces an earlier name. The argument taken is
  // looked at again: in "-n -nx f" the name is first "-nx", then "f".
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-n", 2) != 0) continue;
    if (i + 1 >= argc) {
      std::printf("%s_parse_namelist: -n <input_namelist_fname> missing argument\n", spec.prefix);
      continue;
    }
    if (tess_sscanf(argv[i + 1], "%s", name, size) != 1) name[0] = '\0';
  }
}

long module_find_section(const ModuleSpec& spec, const char* marker, const char* text,
                         std::size_t length) {
  const std::size_t marker_length = std::strlen(marker);
  // A compare length shorter than the marker accepts headers that differ after it, yet the
  // returned offset still skips the full marker length.
  const std::size_t compare =
      spec.section_compare_length != 0 ? spec.section_compare_length : marker_length;
  const char* p = text;
  while ((p = std::strchr(p, '&')) != nullptr) {
    const std::size_t at = static_cast<std::size_t>(p - text);
    // Later '&' lie further right and fit even less, so the search can end here. With a
    // 5-character marker in 10 characters, at = 4 passes and at = 5 gives -1.
    if (at + marker_length >= length) return -1;
    if (std::strncmp(p, marker, compare) == 0) return static_cast<long>(at + marker_length);
    ++p;
  }
  return -1;
}

namespace {

bool has_leading_number(const char* value) {
  double unused = 0.0;
  return module_scan_double(value, &unused);
}

}  // namespace

int module_apply_item(const std::vector<NamelistKey>& keys, const char* name, const char* value) {
  for (const NamelistKey& k : keys) {
    if (std::strcmp(k.key, name) != 0) continue;
    const bool number =
        k.conversion != KeyConversion::kString && k.conversion != KeyConversion::kIgnore;
    // Checked before storing because the conversions below turn text without a number into 0,
    // which would look like a real value. "3abc" passes as 3.
    if (number && !has_leading_number(value)) return 2;
    switch (k.conversion) {
      case KeyConversion::kString:
        if (tess_sscanf(value, "%[^']", static_cast<char*>(k.field), k.size) != 1) return 1;
        break;
      case KeyConversion::kInt:
        *static_cast<int*>(k.field) = module_atoi(value);
        break;
      case KeyConversion::kDouble:
        *static_cast<double*>(k.field) = module_atof(value);
        break;
      case KeyConversion::kFloat:
        *static_cast<float*>(k.field) = static_cast<float>(module_atof(value));
        break;
      // For "1e3" this stores 1000, while kInt stops at the 'e' and stores 1.
      case KeyConversion::kTruncInt:
        *static_cast<int*>(k.field) = module_double_to_int(module_atof(value));
        break;
      case KeyConversion::kIgnore:
        break;
    }
    if (k.given != nullptr) *k.given = 1;
  }
  return 0;
}

namespace {

// Reads the whole file as text, cut at its first NUL as the C string it is
// parsed as. Result: 0 read, 1 cannot open, 2 nothing could be read.
int read_namelist_text(const char* path, std::string* text) {
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return 1;
  skyweave::record_input_file(path);  // no output of the run may replace it
  char chunk[4096];
  std::size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text->append(chunk, got);
  std::fclose(f);
  // The cut makes size() agree with where strchr stops in module_find_section, so its length check
  // and its search share one end.
  text->resize(std::strlen(text->c_str()));
  return text->empty() ? 2 : 0;
}

// Cuts the section at commas and applies each item up to the first one
// that holds the closing '&'. Result: 0, or 1 when an item is rejected.
int apply_section(const std::string& section, const std::vector<NamelistKey>& keys,
                  const char* prefix) {
  std::size_t start = 0;
  // With "a=1,b=2" start goes 0, 4, 8 and the loop ends at 8 > 7. After a trailing comma start
  // equals the size, which substr accepts as an empty item.
  while (start <= section.size()) {
    std::size_t comma = section.find(',', start);
    if (comma == std::string::npos) comma = section.size();
    const std::string item = section.substr(start, comma - start);
    start = comma + 1;
    if (item.empty()) continue;
    // The item holding the '&' is dropped whole, so the last value needs a comma before the
    // closing '&'.
    if (item.find('&') != std::string::npos) break;
    char name[kTessNameFieldSize];
    std::string value(item.size() + 1, '\0');
    if (tess_parse_namelist_str(item.c_str(), name, sizeof name, &value[0], value.size()) > 0) {
      return 1;
    }
    const int applied = module_apply_item(keys, name, value.c_str());
    if (applied == 1) {
      std::printf("%s_parse_namelist: value of %s longer than %d characters\n", prefix, name,
                  static_cast<int>(kTessNameFieldSize - 1));
      return 1;
    }
    if (applied == 2) {
      std::printf("%s_parse_namelist: value of %s is not a number: %s\n", prefix, name,
                  value.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

void module_parse_namelist(const ModuleSpec& spec, int argc, char** argv,
                           const std::vector<NamelistKey>& keys, char* name, std::size_t size,
                           ModuleStatus* status, const char* marker) {
  name[0] = '\0';
  if (argc <= 1) {
    status->code = module_code(spec.namelist_function, kMsgNoArgs);
    return;
  }
  module_namelist_name(spec, argc, argv, name, size);
  if (name[0] == '\0') {
    std::printf("%s_parse_namelist: Information only: %s\n", spec.prefix,
                "Namelist not specified.");
    return;
  }
  std::string text;
  int read = read_namelist_text(name, &text);
  if (read == 1) {
    std::printf("%s_parse_namelist: Error opening file %s\n", spec.prefix, name);
    status->code = module_code(spec.namelist_function, kMsgFopenFailed);
    return;
  }
  if (read == 2) {
    std::printf("%s_parse_namelist: Could not read from file %s%s", spec.prefix, name,
                spec.namelist_read_error_newline ? "\n" : "");
    status->code = module_code(spec.namelist_function, kMsgCouldNotRead);
    return;
  }
  long start = module_find_section(spec, marker != nullptr ? marker : spec.section, text.c_str(),
                                   text.size());
  // The sign is tested first, since -1 cast to size_t would make substr throw. The offset lies
  // past the marker, so the opening '&' cannot end apply_section at once.
  if (start < 0 ||
      apply_section(text.substr(static_cast<std::size_t>(start)), keys, spec.prefix) != 0) {
    status->code = module_code(spec.namelist_function, kMsgCouldNotRead);
    return;
  }
  if (status->verbose) {
    std::printf("%s_parse_namelist: Namelist File = \t%s\n", spec.prefix, name);
  }
}
