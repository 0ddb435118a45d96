// noisegauge_parse_args: the command-line options over the namelist's
// values, the checks in order, and the -v echo.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "background/noisegauge/noisegauge.h"
#include "background/noisegauge/noisegauge_codes.h"
#include "background/noisegauge/noisegauge_param_rows.h"

namespace {

// Turns the command line into the run record in three stages: the words are read in order and
// stored over what the record already holds, the merged values are checked, and the result is
// echoed when the verbose flag is set. Because the checks see the merged record, a value set
// before this step is tested just like one from an option. Problems print a message as they are
// met, while the status code can carry one of them, chosen at the end.
constexpr const char* kPrefix = "noisegauge_parse_args: ";

// The value after option word i, or null (after `missing`) at the end.
const char* option_value(int argc, char** argv, int& i, const char* missing) {
  // At the last word there is nothing to take. Only the message is printed: the status code stays
  // as it was, and the setting keeps its earlier value.
  if (i + 1 >= argc) {
    std::printf("noisegauge_parse_args: %s missing argument\n", missing);
    return nullptr;
  }
  // Advancing the caller's index is what keeps the loop from reading the value as an option. The
  // value is taken whatever it looks like, so "-e -3" passes "-3" on as the value.
  return argv[++i];
}

// A value option: the gains by hand (an array), the others through their
// row. A word that selects no row consumes its value and sets nothing.
void value_option(const std::string& word, const char* v, NoisegaugeRun& run) {
  double* gain = run.options.gain;
  if (word == "-g") {
    // Sets all four channels, so order matters: "-g3 4 -g 5" leaves every gain at 5, while "-g 5
    // -g3 4" leaves channel 3 at 4.
    for (int k = 0; k < 4; ++k) gain[k] = std::atof(v);
  } else if (word.size() == 3 && word[1] == 'g' && word[2] >= '1' && word[2] <= '4') {
    // The digit is the 1-based channel: "-g3" gives '3' - '1' = 2, the third element.
    gain[word[2] - '1'] = std::atof(v);
  } else if (word[1] != 'g') {
    // Other words beginning with "-g", such as "-g7", do not get here; their value is consumed and
    // nothing is stored.
    if (const ModuleParam* row = noisegauge_option_row(word)) noisegauge_store(*row, v, run);
  }
}

// The missing-value text of an option letter; null for letters without a value.
const char* missing_text(char letter) {
  // Doubles as the test for which letters take a value: the option loop treats a null result as an
  // unknown argument. A new value option therefore needs a case here as well as its parameter row;
  // 's' is handled apart, by the loop itself.
  switch (letter) {
    case 'a':
      return "-a <ancillary_file_path>";
    case 'c':
      return "-c <confusion_sigma>";
    case 'd':
      return "-d ";
    case 'e':
      return "-e <edge_pixels_to_exclude>";
    case 'g':
      return "-g <gain>";
    case 'i':
      return "-i <input_image_fname>";
    case 'l':
      return "-l <log_fname>";
    case 'n':
      return "-n <input_namelist_fname>";
    case 'o':
      return "-o <output_fname>";
    case 'p':
      return "-p ";
    case 'r':
      return "-r <read_noise>";
    case 't':
      return "-t <trimfraction>";
    case 'z':
      return "-z <data_plane>";
    default:
      return nullptr;
  }
}

void read_options(int argc, char** argv, NoisegaugeRun& run) {
  for (int i = 1; i < argc; ++i) {
    const std::string word = argv[i];
    // A word without a dash is one that no option consumed. The status is set but reading goes on,
    // so later words are still stored and further errors reported. For the first word, the
    // previous argument printed is argv[0]. An empty word also ends up here, since its first
    // character reads as '\0'.
    if (word[0] != '-') {
      std::printf("noisegauge_parse_args: Command line syntax error:\n");
      std::printf("   Previous argument = %s\n", argv[i - 1]);
      std::printf("   Current argument = %s\n", argv[i]);
      run.status.status_code = kNoisegaugeSyntaxError;
      continue;
    }
    const char letter = word.size() > 1 ? word[1] : '\0';
    // The tail after the letter matters for 'v': "-vv" sets superverbose alone, and any other tail
    // sets verbose. The parameter echo tests verbose, so "-vv" by itself does not turn it on.
    const std::string variant = word.size() > 2 ? word.substr(2) : "";
    if (letter == 'b') {
      run.status.debug = 1;
    } else if (letter == 'v') {
      (variant == "v" ? run.status.superverbose : run.status.verbose) = 1;
    } else if (letter == 's') {
      if (i + 1 >= argc) {
        std::printf(
            "noisegauge_parse_args: -s <sample_box_size> incomplete parameter "
            "specification\n");
      } else {
        value_option(word, argv[++i], run);
      }
    } else if (const char* missing = missing_text(letter)) {
      // The test goes by letter alone, while the whole word is passed on to select the setting, so
      // variants of one letter share its missing-value text.
      if (const char* value = option_value(argc, argv, i, missing)) {
        value_option(word, value, run);
      }
    } else {
      // An unknown option sets no status and does not consume the next word. In "-q 5" the 5 is
      // then read on its own and reported as a syntax error.
      std::printf("noisegauge_parse_args: unknown argument\n");
    }
  }
}

// The checks in order; returns the class of the last failure (0 for none).
int check_parameters(NoisegaugeRun& run) {
  NoisegaugeOptions& o = run.options;
  const int bx = run.noise.box_length;
  const int by = run.noise.box_height;
  // Each failing check overwrites this, so the order of the checks decides the class reported: 1
  // for a missing file name, 2 for a value out of range. A missing input name followed by a bad
  // trim fraction returns 2, though both messages are printed.
  int failure = 0;
  if (run.names.input.empty()) {
    std::printf("%sMissing input filename %s\n", kPrefix, "(-i <input_fname>).");
    failure = 1;
  }
  // Both sizes must be 0 or both at least 3: 0 by 5 is rejected, as are negative sizes.
  if (!((bx == 0 && by == 0) || (bx >= 3 && by >= 3))) {
    std::printf("%sError - sample Box size out of range %s\n", kPrefix,
                "(x,y size must be 0 [=>whole image] or >=3 pixels)\n");
    failure = 2;
  }
  if (run.denominator_option != 0) {
    static const char* kNames[] = {"Standard Deviation", "Data Scale", "Gaussian Width (sigma)",
                                   "KORU model"};
    const int type = run.denominator_option;
    // A nonzero -den value replaces the denominator already in the options; 0 leaves that one
    // alone. Anything outside 1 to 4 becomes the unknown type, which keeps the kNames index within
    // its four entries and makes the next check fail.
    o.denominator = type >= 1 && type <= 4 ? type : kNoisegaugeUnknown;
    if (o.denominator != kNoisegaugeUnknown) {
      std::printf("%sOperation = %s\n", kPrefix, kNames[type - 1]);
    }
  }
  if (o.denominator == kNoisegaugeUnknown) {
    std::printf("%sError - Type of denominator unknown. %s\n", kPrefix, "Choose 1, 2, 3, or 4.");
    failure = 2;
  }
  if (o.denominator == kNoisegaugeModel && o.read_noise < 0.0) {
    std::printf("%sError -r <read_noise> must be greater than 0 \n", kPrefix);
    failure = 2;
  }
  // The model divides by the gain: 0 gives an all-Inf image, a negative one NaNs.
  if (o.denominator == kNoisegaugeModel &&
      !(o.gain[0] > 0.0 && o.gain[1] > 0.0 && o.gain[2] > 0.0 && o.gain[3] > 0.0)) {
    std::printf("%sError -g <gain> must be greater than 0 \n", kPrefix);
    failure = 2;
  }
  if (o.denominator == kNoisegaugeModel && o.confusion_sigma < 0.0) {
    std::printf("%sError -c <confusion_sigma> must be greater than 0 \n", kPrefix);
    failure = 2;
  }
  if (run.names.snr_output.empty() && run.names.noise_output.empty()) {
    std::printf("%sError - no output file speciefied.\n", kPrefix);
    failure = 1;
  }
  // Stated as the negated valid range so that a NaN, which fails both comparisons, is rejected
  // too.
  if (!(o.trim_fraction > 0.0f && o.trim_fraction <= 1.0f)) {
    std::printf("%sError -t <trim_fraction> must be > 0, and <= 1\n", kPrefix);
    failure = 2;
  }
  if (o.edge < 0) {
    std::printf("%sError -e <edge_pixels_to_exclude> must be >= 0\n", kPrefix);
    failure = 2;
  }
  if (o.data_plane < 1 || o.data_plane > 3) {
    std::printf("%sError -z <data_plane> must be 1 (all), 2 (first), or 3 (last)\n", kPrefix);
    failure = 2;
  }
  return failure;
}

// Drops the leading "!" of a stored output name for display. An empty name is returned as it is,
// because substr(1) on an empty string throws.
std::string output_name(const std::string& stored) {
  return stored.empty() ? "" : stored.substr(1);
}

void echo_model(const NoisegaugeRun& run) {
  const NoisegaugeOptions& o = run.options;
  // The image name takes precedence in the echo; the single read-noise value is shown only when no
  // image is named.
  if (!run.names.readnoise.empty()) {
    std::printf("%sRead Noise Image = %s\n", kPrefix, run.names.readnoise.c_str());
  } else {
    std::printf("%sRead noise = %f\n", kPrefix, o.read_noise);
  }
  std::printf("%sConfusion Sigma = %f\n", kPrefix, o.confusion_sigma);
  for (int k = 0; k < 4; ++k) std::printf("%sGain%d = %f \n", kPrefix, k + 1, o.gain[k]);
}

// Length and height are tested separately because the echo also runs after a failed check, when
// just one of them may be 0.
void echo_boxes(const NoisegaugeRun& run) {
  if (run.noise.box_length != 0) {
    std::printf("%sSample box length = %d pixels\n", kPrefix, run.noise.box_length);
  } else {
    std::printf("%sSample box length = Image length\n", kPrefix);
  }
  if (run.noise.box_height != 0) {
    std::printf("%sSample box height = %d pixels\n", kPrefix, run.noise.box_height);
  } else {
    std::printf("%sSample box height = Image height\n", kPrefix);
  }
  std::printf("%sTrim fraction = %f\n", kPrefix, run.options.trim_fraction);
}

void echo_parameters(const NoisegaugeRun& run) {
  const NoisegaugeFilenames& n = run.names;
  std::printf("%sProgram %s, Version %2.1f\n", kPrefix, "NOISEGAUGE", 1.5);
  if (!n.namelist.empty()) {
    std::printf("%sNamelist File = %s\n", kPrefix, n.namelist.c_str());
  } else {
    std::printf("%sInformation only: %s\n", kPrefix, "No namelist file specified.");
  }
  if (run.ancillary_given) {
    std::printf("%sAncilllary File Pathname = %s\n", kPrefix, run.ancillary.c_str());
  } else {
    std::printf("%sInformation only: %s %s\n", kPrefix, "No ancillary file pathname specified;",
                "defaulting to current directory.");
  }
  std::printf("%sInput File = %s\n", kPrefix, n.input.c_str());
  std::printf("%sOutput Filename = %s\n", kPrefix, output_name(n.snr_output).c_str());
  std::printf("%sNoise Image filename = %s\n", kPrefix, output_name(n.noise_output).c_str());
  // Model settings and box settings exclude each other: the model works per pixel and uses no
  // sample boxes or trimming.
  if (run.options.denominator == kNoisegaugeModel) echo_model(run);
  std::printf("%sExclude %d Edge Pixels\n", kPrefix, run.options.edge);
  std::printf("%sOperation = %d\n", kPrefix, run.options.denominator);
  if (run.options.denominator != kNoisegaugeModel) echo_boxes(run);
  if (!n.pmask.empty()) {
    std::printf("%sPmask File = %s\n", kPrefix, n.pmask.c_str());
    std::printf("%sPmask Mask = %d\n", kPrefix, run.image.pmask_bits);
  }
  if (!n.dmask.empty()) {
    std::printf("%sDmask File = %s\n", kPrefix, n.dmask.c_str());
    std::printf("%sDmask Mask = %d\n", kPrefix, run.image.dmask_bits);
  }
  std::printf("%sLog File = %s\n", kPrefix, n.log.c_str());
  std::printf("%sDebug = %d\n", kPrefix, run.status.debug);
  std::printf("%sVerbose = %d\n", kPrefix, run.status.verbose);
  std::printf("%sSuperverbose = %d\n", kPrefix, run.status.superverbose);
}

}  // namespace

// There is no early return on a status set before this step: options are still read, checked and
// echoed.
void noisegauge_parse_args(int argc, char** argv, NoisegaugeRun& run) {
  read_options(argc, argv, run);
  const int failure = check_parameters(run);
  if (run.status.verbose) echo_parameters(run);
  // A code already set, by an earlier step or by a syntax error in the options, wins over the
  // check result, so the first cause is the one reported.
  if (run.status.status_code != 0 || failure == 0) return;
  run.status.status_code = failure == 1 ? kNoisegaugeMissingName : kNoisegaugeOutOfRange;
}
