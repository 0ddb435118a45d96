// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starpaint does not know.
#include <cstdio>
#include <cstring>

#include "pointsource/common/usage_lines.h"
#include "pointsource/starpaint/starpaint.h"

namespace {

using namespace starpaint;

using pointsource::usage_key;
using pointsource::usage_option;

// Names are held without their dash and apart from the descriptors, so a new option has to be
// added here too or each use of it draws the warning.
const char* const kKnown[] = {"read", "gain",     "osigma", "xname",  "yname",  "fluxname", "backname",
                              "psx",  "psy",      "template", "i",    "iu",     "ie",       "prfi",
                              "prfXre", "prfYre", "grf",    "radec",  "back",   "refpoint", "op",
                              "opl",  "orat",     "hole",   "outer",  "log",    "a",        "opad",
                              "norm_rad", "add_n", "punc",  "n",      "v",      "d"};

// Option and key both come from the descriptor, so renaming a parameter there changes its usage
// line as well. The remark is printed as plain text, and a percent sign in it is harmless.
void line(char const** d, const char* remark) {
  std::printf("       -%s %s (%s)\n", usage_option(d), usage_key(d), remark);
}

// A remark naming another parameter (or a default) through its %s.
void line_naming(char const** d, const char* remark, const char* named) {
  std::printf("       -%s %s (", usage_option(d), usage_key(d));
  // The remark itself is the format string: it must hold exactly one %s, and a literal percent
  // sign would have to be doubled.
  std::printf(remark, named);
  std::printf(")\n");
}

}  // namespace

// The text appears in the order of these calls. Lines for -n, -d and -v are written out by hand
// because they have no descriptor here.
void USAGE() {
  const char* same = "same as above";
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  line(kStampX, "Optional, alternative is the full PRF size; should be odd");
  line(kStampY, same);
  // The template and the image list each name the other's key, telling the user that one of the
  // two has to be given.
  line_naming(kTemplate, "Namelist or required if %s is not given", usage_key(kImageList));
  line_naming(kImageList, "Namelist or required if %s is not given", usage_key(kTemplate));
  line(kUncertaintyList, "Optionally, if the ratio of pointless/uncertainty is required");
  line(kSourceTable, "Namelist or required");
  line(kPrfMap, "Namelist or required");
  line_naming(kXColumn, "optional, default is %s", "RA");
  line_naming(kYColumn, "optional, default is %s", "Dec");
  line(kOuterRadius, "optional");
  line(kHoleRadius, "optional, default is 0");
  line(kNormRadius, "Optional");
  line_naming(kFluxColumn, "optional, default is %s", "flux");
  line_naming(kBackgroundColumn, "optional, default is %s", "bckgrnd");
  line(kResampleY, "Namelist or required is PRF IS used");
  for (char const** d : {kModelPrefix, kPointlessPrefix, kAddedPrefix, kRatioPrefix, kSigmaPrefix}) {
    line(d, "Optional");
  }
  // Gain and read noise enter only the formula of the sigma image, hence the tie to its prefix.
  line_naming(kGain, "Required if %s is set.", usage_key(kSigmaPrefix));
  line_naming(kReadNoise, "Required if %s is set.", usage_key(kSigmaPrefix));
  line(kRaDec, "Optional, the default is 0, not set");
  std::printf("       The choice are 1(radec), 0(use grf), 2(pixel coordinates without conversion)\n");
  line(kAddBackground, "Optional");
  line_naming(kGrf, "Required if %s is not set.", usage_key(kRaDec));
  for (char const** d : {kLog, kAncillary, kRefined}) line(d, "Optional");
  std::printf("       -d  (prints debug statements) \n");
  std::printf("       -v  (verbose output)          \n");
  // The conversions must fit the types of the defaults: %d needs an int, %f a floating-point
  // value. Changing a default's type means changing its format too.
  std::printf("       -%s %s (optional, default is %d)\n", usage_option(kAddNoise), usage_key(kAddNoise),
              kDefaultAddPoissonNoise);
  std::printf("       -%s %s (optional, default is %f)\n", usage_option(kPointingUnc),
              usage_key(kPointingUnc), kDefaultPointingUnc);
}

// Unknown options are only reported, and the run goes on. Arguments without a leading dash are
// taken as values and skipped. The match is exact and case-sensitive: "-prfXre" is known,
// "-prfxre" is not.
void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] != '-') continue;
    bool known = false;
    for (const char* k : kKnown) known = known || std::strcmp(argv[i] + 1, k) == 0;
    if (!known) std::printf("argument on the command line \"%s\" is not known\n\n", argv[i]);
  }
}
