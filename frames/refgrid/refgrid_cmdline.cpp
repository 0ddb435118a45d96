/*
 * Reads refgrid's option pairs into the parameter record. parse_cmdln echoes the arguments, checks
 * that they can form pairs, and walks them two at a time; each letter is checked against the known
 * ones, counted, and handed to apply_option on its first appearance. Malformed or unknown options
 * end the parse at once, while repeats and refused values print a warning and lower the result to
 * -1. The summary comes last, because it needs both the counts and the final verbosity.
 */
#include "frames/refgrid/refgrid_cmdline.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

const std::string kC1 = "\n                      on command line (ignored).\n";
const std::string kC2 = "\n                       on command line (ignored).\n";
const std::string kMulti = " multiple times on command line (ignored).\n";
const std::string kWarn = "\n* * * W A R N I N G:  ";

// The warning printed when an option is given a second time.
std::string repeat_warning(char letter) {
  // This switch is also the list of accepted letters, since known_option asks whether a warning
  // exists. A new option needs a case here and another in apply_option.
  switch (letter) {
    case 'a': return kWarn + "Too many delta_theta_min threshold values specified" + kC1;
    case 'd': return kWarn + "Too many delta_max_CRPIX threshold values specified" + kC2;
    case 'l': return kWarn + "Too many max_num_iterations values specified" + kC2;
    case 'p': return kWarn + "Too many edge padding values specified" + kC1;
    case 'e': return kWarn + "Too many equinoxs values specified" + kC1;
    case 't': return kWarn + "Too many projection type values specified" + kC1;
    case 'c': return kWarn + "Too many coordinate system values specified" + kC1;
    case 'i': return kWarn + "Input file name specified" + kMulti;
    case 'n': return kWarn + "Namelist file name specified" + kMulti;
    case 'o': return kWarn + "Output file name specified" + kMulti;
    case 'T': return kWarn + "Input crota2 already specified" + kMulti;
    case 'v': return kWarn + "Verbose mode specified" + kMulti;
    default: return "";
  }
}

bool known_option(char letter) { return !repeat_warning(letter).empty(); }

// A threshold that must be positive (or not negative, when zero_ok).
// Returns false, with the warning printed and the marker restored, when the
// value is refused.
bool set_real_option(double value, bool zero_ok, const char* what, double* out) {
  // NaN fails both comparisons and is refused. Text that is not a number reaches this point as 0
  // from atof, so it is refused for the thresholds but counts as 0 for the edge padding.
  if (zero_ok ? value >= 0.0 : value > 0.0) {
    *out = value;
    return true;
  }
  std::printf("\n* * * W A R N I N G:  Unexpected %s value: %f"
              "\n                  (should be %s; ignored).\n",
              what, value, zero_ok ? ">= 0.0" : "> 0.0");
  *out = kRefgridUnsetReal;
  return false;
}

// Applies one accepted occurrence of an option; false when its value was
// refused (warning printed).
bool apply_option(char letter, const char* value, RefgridParams* p) {
  switch (letter) {
    case 'a': return set_real_option(std::atof(value), false, "theta threshold", &p->delta_theta_min);
    case 'd': return set_real_option(std::atof(value), false, "CRPIX threshold", &p->delta_max_crpix);
    case 'p': return set_real_option(std::atof(value), true, "edge padding", &p->edge_padding);
    case 'l': {
      int n = std::atoi(value);
      // Zero is refused along with negative values, which also catches text that atoi cannot read.
      if (n > 0) {
        p->max_iterations = n;
        return true;
      }
      std::printf("\n* * * W A R N I N G:  Unexpected max. iterations value: %d"
                  "\n                  (should be > 0; ignored).\n", n);
      p->max_iterations = kRefgridUnsetInt;
      return false;
    }
    case 'v': {
      int level = std::atoi(value);
      if (level == 1 || level == 2) {
        p->verbose = level;
        return true;
      }
      std::printf("\n* * * W A R N I N G :  Unknown verbosity level: %d (should be 1 or 2; ignored).\n",
                  level);
      // A refused level switches verbosity off, so the summary is not printed either.
      p->verbose = 0;
      return false;
    }
    case 'e': p->equinox = std::atoi(value); return true;
    case 't': p->projection = value; return true;
    case 'c': p->coord_system = value; return true;
    case 'i': p->input_table = value; return true;
    case 'n': p->namelist = value; return true;
    case 'o': p->output_grf = value; return true;
    case 'T':
      // Marks the rotation as given in both forms. A value starting with a capital A asks for the
      // mean and leaves the number untouched; "-T 12.5" stores 12.5.
      p->crota2.given = 1;
      if (value[0] == 'A') {
        p->crota2.mean = 1;
      } else {
        p->crota2.value = std::atof(value);
      }
      return true;
    default: return false;
  }
}

// The counts include occurrences whose value was refused, and for those thresholds and iterations
// the unset marker is what gets printed.
void print_summary(const int* count, const RefgridParams& p) {
  std::printf("\n\nThe following options were found:\n");
  if (count['a']) std::printf("\n   -a:  Set delta_theta_min threshold to %f\n", p.delta_theta_min);
  if (count['d']) std::printf("\n   -d:  Set max_delta_CRPIX threshold to %f\n", p.delta_max_crpix);
  if (count['i']) std::printf("\n   -i:  Read the following input file:\n\t   %s\n", p.input_table.c_str());
  if (count['l']) std::printf("\n   -l:  Set max_num_iterations to %d\n", p.max_iterations);
  if (count['n']) std::printf("\n   -n:  Read the following namelist file:\n\t   %s\n", p.namelist.c_str());
  if (count['o'])
    std::printf("\n   -o:  Write fiducial parameters to the following output file:\n\t   %s\n",
                p.output_grf.c_str());
  if (count['p']) std::printf("\n   -p:  Pad the edges with %f arcsec\n", p.edge_padding);
  if (count['t']) std::printf("\n   -t:  Use the following projection type: %s\n", p.projection.c_str());
  std::printf("\n   -v:  Verbose mode set to ON (level %d)\n\n", p.verbose);
}

}  // namespace

int parse_cmdln(int argc, const char* const* argv, RefgridParams* p) {
  std::printf("\nContents of the command line (for this run):\n");
  for (int i = 0; i < argc; ++i) std::printf("%s ", argv[i]);
  std::printf("\n");

  // The program name counts as an argument, so complete pairs make the total odd: "refgrid -i a -o
  // b" has 5. A bare program name has 1 and passes with no options to read.
  if (argc % 2 == 0) {
    std::printf("\n* * * E R R O R:  Unexpected number of command line arguments:  %d"
                "\n                  (should be an odd number between 3-15)\n", argc);
    return 0;
  }
  int result = 1;
  // One slot for each unsigned char value, which is why the letter is cast before it is used as an
  // index.
  int count[256] = {0};
  // The word after an option is taken as its value whatever it looks like, so in "-p -5" the -5 is
  // a value and not a missing option.
  for (int i = 1; i + 1 < argc; i += 2) {
    const char* word = argv[i];
    if (word[0] != '-') {
      std::printf("\n* * * E R R O R:  Undefined option (missing hyphen): %s\n", word);
      return 0;
    }
    // For a lone hyphen this is the terminating null, which has no warning text and is therefore
    // reported as unknown.
    const char letter = word[1];
    if (!known_option(letter)) {
      std::printf("\n* * * E R R O R:  Unknown option: %s\n", word);
      return 0;
    }
    // Counted before the value is judged, so the first occurrence decides even when it is refused:
    // "-l 0 -l 50" leaves the iteration limit unset.
    if (++count[static_cast<unsigned char>(letter)] > 1) {
      std::printf("%s", repeat_warning(letter).c_str());
      result = -1;
      continue;
    }
    // Once lowered, the result stays at -1, because no later pair sets it back to 1.
    if (!apply_option(letter, argv[i + 1], p)) result = -1;
  }
  // Tested after the loop, so -v works at any position on the line.
  if (p->verbose >= 1) print_summary(count, *p);
  return result;
}
