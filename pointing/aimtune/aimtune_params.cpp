// Defaults, the namelist section "&AIMTUNEIN" and the store of one value.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_steps.h"
#include "support/common/plain_file.h"

// Text that is empty or all blanks gives an empty string; "  a.nl x" gives "a.nl".
std::string aimtune_first_word(const char* text) {
  const char* start = text + std::strspn(text, " \t\n\r\f\v");
  return std::string(start, std::strcspn(start, " \t\n\r\f\v"));
}

// Numbers go straight to the kit's store; only names are unquoted, marked and measured first. For
// an output name the namelist value 'out.tbl' loses its first character, is cut at the closing
// quote and is stored as !out.tbl. False means a name was too long: its field is left as it was
// and refused_names goes up by one.
bool aimtune_store_value(const ModuleParam& row, const std::string& value, bool namelist,
                         AimtuneParams* params, AimtuneFiles* files) {
  std::string text = value;
  if (row.field.type == FieldType::kString) {
    if (namelist) {  // from the second character up to the next "'"
      text = value.size() > 1 ? value.substr(1) : "";
      text = text.substr(0, text.find('\''));
    }
    // The mark goes on before the length test and counts towards the limit, so an output name of
    // 255 characters becomes 256 and is refused. An empty name stays empty instead of turning into
    // a bare "!".
    if (row.is_output_name && !text.empty()) text = "!" + text;
    if (text.size() > kAimtuneNameMax) {
      std::printf("aimtune_parse_args: name longer than 255 characters: %s\n", text.c_str());
      ++files->refused_names;
      return false;
    }
  }
  module_store_value(row, aimtune_records(params, files), text, namelist);
  return true;
}

// Number defaults from the rows; the names keep the records' own.
void aimtune_init_constants(AimtuneParams* params, AimtuneFiles* files, AimtuneStatus* status) {
  *status = AimtuneStatus{};
  *files = AimtuneFiles{};
  module_set_defaults(aimtune_param_rows(), aimtune_records(params, files));
}

namespace {

// The namelist name: the first word of the argument after the first one
// that begins with "-n".
void find_namelist_name(int argc, char** argv, AimtuneFiles* files) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "-n", 2) != 0) continue;
    // A trailing -n leaves the namelist name empty, and aimtune_parse_namelist then carries on as
    // if no namelist had been asked for.
    if (i + 1 >= argc) {
      std::printf("aimtune_parse_namelist: -n <input_namelist_fname> missing argument\n");
      return;
    }
    files->namelist = aimtune_first_word(argv[i + 1]);
    return;
  }
}

// The whole file, or false when it cannot be opened.
bool read_whole_file(const std::string& name, std::string* text) {
  if (!skyweave::opens_as_plain_file(name.c_str())) return false;
  std::FILE* file = std::fopen(name.c_str(), "rb");
  if (file == nullptr) return false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text->append(buffer, n);
  std::fclose(file);
  // An empty file also gives true, with no text; the caller tells that case apart and reports it
  // as a read failure.
  return true;
}

// Position after "&AIMTUNEIN" (which must be followed by one more
// character), or npos.
std::size_t section_start(const std::string& text) {
  static const std::string marker = "&AIMTUNEIN";
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    if (at + marker.size() < text.size() && text.compare(at, marker.size(), marker) == 0) {
      return at + marker.size();
    }
  }
  return std::string::npos;
}

// Up to three blank-separated words of a piece.
std::vector<std::string> piece_words(const std::string& piece) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (words.size() < 3) {
    i = piece.find_first_not_of(" \t\n\r\f\v", i);
    if (i == std::string::npos) break;
    const std::size_t end = piece.find_first_of(" \t\n\r\f\v", i);
    words.push_back(piece.substr(i, end == std::string::npos ? std::string::npos : end - i));
    i = end;
  }
  return words;
}

// Cuts the section at commas and stores each piece of the form "key = value". The blanks around
// "=" are needed, since "key=value" is a single word and is passed over. A piece holding "&" ends
// the section and is dropped whole, so the last entry needs its own comma before the closing "&".
void read_section(const std::string& text, std::size_t start, AimtuneParams* params,
                  AimtuneFiles* files) {
  const ModuleParams rows = aimtune_param_rows();
  std::size_t at = start;
  // After a comma at the very end, at equals the text's size; substr accepts that and yields one
  // last empty piece.
  while (at <= text.size()) {
    std::size_t comma = text.find(',', at);
    if (comma == std::string::npos) comma = text.size();
    const std::string piece = text.substr(at, comma - at);
    if (piece.find('&') != std::string::npos) return;
    const std::vector<std::string> words = piece_words(piece);
    for (const ModuleParam& row : rows) {
      if (words.size() == 3 && words[0] == row.key) {
        // The result is not needed here: a refused name is already reported and counted, and
        // reading goes on with the next entry.
        aimtune_store_value(row, words[2], true, params, files);
      }
    }
    at = comma + 1;
  }
}

}  // namespace

// Call this after aimtune_init_constants, which resets both files and status and would lose the
// stream and the namelist name set here.
void aimtune_parse_namelist(int argc, char** argv, AimtuneParams* params, AimtuneFiles* files,
                            AimtuneStatus* status) {
  if (argc <= 1) {
    aimtune_print_usage();
    status->code = aimtune_code::kUsage;
    return;
  }
  status->qa_stream = std::fopen(kAimtuneQaFile, "w");
  find_namelist_name(argc, argv, files);
  if (files->namelist.empty()) return;
  std::string text;
  if (!read_whole_file(files->namelist, &text)) {
    std::printf("aimtune_parse_namelist: Error opening file %s\n", files->namelist.c_str());
    status->code = aimtune_code::kNamelistOpen;
    return;
  }
  if (text.empty()) {
    std::printf("aimtune_parse_namelist: Could not read from file %s", files->namelist.c_str());
    status->code = aimtune_code::kNamelistRead;
    return;
  }
  const std::size_t start = section_start(text);
  if (start == std::string::npos) {
    status->code = aimtune_code::kNamelistRead;
    return;
  }
  read_section(text, start, params, files);
}
