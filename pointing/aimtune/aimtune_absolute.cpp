// The absolute source list of absolute mode: RA, Dec, UncRA, UncDec and
// Flux_Density per data line.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_codes.h"
#include "pointing/aimtune/aimtune_steps.h"
#include "support/common/plain_file.h"
#include "support/output/output_file.h"

namespace {

// A data line holds a "." and neither "\" nor "|".
bool is_data_line(const std::string& line) {
  // A table header such as "| ra | dec |" is passed over without a message, and so is a row with
  // no decimal point at all, such as "10 20 1 1 5".
  return line.find('.') != std::string::npos && line.find_first_of("\\|") == std::string::npos;
}

// Reads one line whole, whatever its length; false at the end of the file.
bool read_line(std::FILE* file, std::string* line) {
  line->clear();
  // An int, so that EOF stays distinct from a byte of value 255.
  int c = 0;
  while ((c = std::fgetc(file)) != EOF && c != '\n') line->push_back(static_cast<char>(c));
  // A last line without a newline still counts, and a blank line inside the file returns true with
  // an empty string.
  return c != EOF || !line->empty();
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while ((i = line.find_first_not_of(" \t\r\n", i)) != std::string::npos) {
    const std::size_t end = line.find_first_of(" \t\r\n", i);
    words.push_back(line.substr(i, end == std::string::npos ? std::string::npos : end - i));
    // After the last word end may be npos; the search from there finds nothing, which ends the
    // loop.
    i = end;
  }
  return words;
}

}  // namespace

void aimtune_read_absolute_list(const AimtuneFiles& files, AimtuneAbsolute* absolute,
                                AimtuneStatus* status) {
  if (aimtune_inherits_failure(status)) return;
  static const char* const columns[5] = {"RA", "Dec", "UncRA", "UncDec", "Flux_Density"};
  const char* path = files.absolute_list.c_str();
  std::FILE* file = skyweave::opens_as_plain_file(path) ? std::fopen(path, "r") : nullptr;
  if (file == nullptr) {
    std::printf("aimtune_read_data: %s\n", "Absolute source list file could not be opened.");
    status->code = aimtune_code::kListOpen;
    return;
  }
  skyweave::record_input_file(path);  // no output of the run may replace it
  *absolute = AimtuneAbsolute{};
  std::vector<double>* arrays[5] = {&absolute->ra, &absolute->dec, &absolute->unc_ra,
                                    &absolute->unc_dec, &absolute->flux_density};
  std::string line;
  while (status->code == 0 && read_line(file, &line)) {
    if (!is_data_line(line)) continue;
    const std::vector<std::string> words = words_of(line);
    if (words.size() < 5) {
      // The word count is the index of the first absent column: three words name "UncDec". It is
      // at least 1 here, because a data line holds a ".".
      std::printf("\n\n***Error: Missing \"%s\" data in %s; %s\n\n", columns[words.size()],
                  files.absolute_list.c_str(), "quitting...");
      status->code = aimtune_code::kNoEntries;
      break;
    }
    for (int k = 0; k < 5; ++k)
      arrays[k]->push_back(std::atof(words[static_cast<std::size_t>(k)].c_str()));
  }
  // Rows read before a short line stay in the arrays and are counted too.
  absolute->count = static_cast<int>(absolute->ra.size());
  // The file is closed after a short line as well, but a close failure then leaves the earlier
  // code in place.
  if (std::fclose(file) != 0 && status->code == 0) {
    std::printf("aimtune_read_data: %s\n", "Absolute source list file could not be closed.");
    status->code = aimtune_code::kListClose;
  }
}
