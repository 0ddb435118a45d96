// noisegauge_init and noisegauge_parse_namelist: the records' defaults, the
// usage, and the "&NOISEGAUGEIN" section of the namelist file.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_codes.h"
#include "background/noisegauge/noisegauge_param_rows.h"
#include "support/common/plain_file.h"
#include "support/header/namelist_item.h"

namespace {

// Each string carries its own line breaks because the printing loop uses fputs, which adds none.
// The defaults quoted here are plain text, so a default changed in the records must be changed
// here too.
constexpr const char* kUsage[] = {
    "\nUsage: noisegauge\n\n",
    "       Filenames:\n",
    "       -n  Input namelist filename (Optional)\n",
    "       -i  Input Image filename (Required)\n",
    "       -o  Output S/N Image filename (Optional)\n",
    "       -on Noise Image filename (Optional) \n",
    "       -p  Pmask filename (Optional)\n",
    "       -d  Dmask filename (Optional)\n",
    "       -l  Log filename (Default is stdout)\n\n",
    "       Operation: \n",
    "       -den Type of Denominator\n",
    "            1  local standard deviation\n",
    "            2  local data scale\n",
    "            3  local Gauss deviation (84%)\n",
    "            4  model\n",
    "       -t   Trim fraction (Fraction of data to keep. Default 1 - no trim)\n\n",
    "       Computational Parameters & Switches:\n\n",
    "       The KORU model noise option requires readnoise, confusion, & gain.\n",
    "       Statistical calculations need only sample box dimensions. Set the -t\n",
    "       option if you require data trimming.\n\n",
    "       -sx Local sample box length (default 0 => image length)\n",
    "       -sy Local sample box height (default 0 => image height)\n",
    "           Note: Image length & height (minus excluded edge pixels)\n",
    "                 must be integral multiples of sx and sy\n\n",
    "       -r  Read Noise       (single number, in electrons; default 10)\n",
    "           or\n",
    "       -ri Read Noise Image (filename of readnoise image)\n\n",
    "       -c  Confusion Sigma  (in electrons)\n",
    "       -g  Gain (sets same gain for all channels; in electrons/DN)\n",
    "       -g1 Read channel 1 gain\n",
    "       -g2 Read channel 2 gain\n",
    "       -g3 Read channel 3 gain\n",
    "       -g4 Read channel 4 gain\n",
    "       -e  Edge pixels to exclude from calculation (default 0)\n",
    "       -pm Pmask bad pixel mask (default = 16384)\n",
    "       -dm Dmask bad pixel mask (default = 16384)\n\n",
    "       Standard Options: \n",
    "       -a  Ancillary file path (Optional - Default current directory)\n",
    "       -z  Data plane to process (1=all, 2=first, 3=last)\n",
    "       -b  Print debug statements \n",
    "       -v  Verbose output          \n",
    "       -vv SuperVerbose output\n\n",
};

constexpr const char kMarker[] = "&NOISEGAUGEIN";

// The range test relies on the denominator codes running without gaps from kNoisegaugeStdDev to
// kNoisegaugeModel.
int denominator_of(int value) {
  return value >= kNoisegaugeStdDev && value <= kNoisegaugeModel ? value : kNoisegaugeUnknown;
}

// Stores one namelist item through its row (the gains by hand); unknown
// keys (and "Comment") are passed over.
void store_item(const std::string& key, const std::string& value, NoisegaugeRun& run) {
  double* gain = run.options.gain;
  // Items apply in file order, so the last one wins: Gain=5 followed by Gain_Channel2=7 leaves 5,
  // 7, 5, 5, while the reverse order leaves 5 in all four. atof gives 0 for text that does not
  // begin with a number.
  if (key == "Gain") {
    for (int k = 0; k < 4; ++k) gain[k] = std::atof(value.c_str());
  } else if (key.size() == 13 && key.compare(0, 12, "Gain_Channel") == 0 && key[12] >= '1' &&
             key[12] <= '4') {
    // The test above limits the last character to '1' through '4', which keeps the index within 0
    // to 3.
    gain[key[12] - '1'] = std::atof(value.c_str());
  } else if (const ModuleParam* row = noisegauge_key_row(key)) {
    noisegauge_store(*row, value, run);
    if (key == "Denominator") run.options.denominator = denominator_of(run.options.denominator);
  }
}

// The position after the section marker, or npos: searched at each "&",
// wholly inside the text and followed by at least one character.
std::size_t section_start(const std::string& text) {
  const std::size_t length = std::strlen(kMarker);
  // Resuming just past a '&' that did not match skips other sections placed before this one; the
  // first matching marker wins.
  for (std::size_t at = text.find('&'); at != std::string::npos; at = text.find('&', at + 1)) {
    if (at + length < text.size() && text.compare(at, length, kMarker) == 0) return at + length;
  }
  return std::string::npos;
}

void parse_section(const std::string& section, NoisegaugeRun& run) {
  std::size_t begin = 0;
  // With <=, a section that ends in a comma yields one last empty item, after which begin exceeds
  // the size and the loop ends.
  while (begin <= section.size()) {
    std::size_t end = section.find(',', begin);
    if (end == std::string::npos) end = section.size();
    const std::string item = section.substr(begin, end - begin);
    // An item holding '&' ends the section and is dropped whole, so a setting counts only if a
    // comma separates it from the closing '&'. In "BoxLength=32,BoxHeight=16 &END" only the first
    // item reaches store_item.
    if (item.find('&') != std::string::npos) break;
    std::string name;
    std::string value;
    tess_parse_namelist_str(item, name, value);
    // Verbose is itself a namelist item and is stored after this test, so when the namelist
    // switches it on, the echo starts with the following item.
    if (run.status.verbose) {
      std::printf("Param name [%s] Param value [%s]\n", name.c_str(), value.c_str());
    }
    store_item(name, value, run);
    begin = end + 1;
  }
}

// The namelist name after "-n"; empty when there is none.
std::string namelist_argument(int argc, char** argv) {
  // The first "-n" that has a word after it wins. A "-n" at the very end prints the message and
  // gives the same empty name as no "-n" at all.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-n") != 0) continue;
    if (i + 1 < argc) return argv[i + 1];
    std::printf("noisegauge_parse_namelist: -n <input_namelist_fname> missing argument\n");
  }
  return "";
}

}  // namespace

// Resets the whole record to its defaults, so it has to run before the namelist is parsed, or
// those settings are lost.
void noisegauge_init(NoisegaugeRun& run) { run = NoisegaugeRun{}; }

// Results come back through run, with failures in status_code. A call without arguments prints the
// usage and sets a code, but a missing "-n" leaves the code alone, since the settings may all come
// from the command line.
void noisegauge_parse_namelist(int argc, char** argv, NoisegaugeRun& run) {
  if (argc <= 1) {
    for (const char* line : kUsage) std::fputs(line, stdout);
    run.status.status_code = kNoisegaugeUsagePrinted;
    return;
  }
  run.names.namelist = namelist_argument(argc, argv);
  if (run.names.namelist.empty()) {
    std::printf("noisegauge_parse_namelist: Status Information: %s\n",
                "Namelist not specified, parsing command line");
    return;
  }
  std::ifstream file;
  // A pipe or device would block the open or never end.
  if (skyweave::opens_as_plain_file(run.names.namelist.c_str())) {
    file.open(run.names.namelist, std::ios::binary);
  }
  // This also catches a name refused by the plain-file test, as the stream was then never opened.
  if (!file.is_open() || !file) {
    std::printf("noisegauge_parse_namelist: Error opening file %s\n", run.names.namelist.c_str());
    run.status.status_code = kNoisegaugeNamelistNotOpened;
    return;
  }
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  if (text.empty()) {
    std::printf("noisegauge_parse_namelist: Could not read from namelist file %s",
                run.names.namelist.c_str());
    run.status.status_code = kNoisegaugeNamelistNotRead;
    return;
  }
  const std::size_t start = section_start(text);
  // A file without the section gets the same code as an empty one.
  if (start == std::string::npos) {
    run.status.status_code = kNoisegaugeNamelistNotRead;
    return;
  }
  parse_section(text.substr(start), run);
  if (run.status.verbose) {
    std::printf("noisegauge_parse_namelist: Namelist File s processed\n");
  }
}
