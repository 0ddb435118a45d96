// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starblank does not know.
#include <cstdio>
#include <cstring>

#include "pointsource/common/usage_lines.h"
#include "pointsource/starblank/starblank.h"

namespace {

using namespace starblank;

using pointsource::usage_key;
using pointsource::usage_line;
using pointsource::usage_option;

// Entries are spelled without the leading dash and must match an argument exactly, case included:
// "-x" is accepted, "-X" is reported. The list stands apart from the descriptors that USAGE
// prints, so an option added there needs an entry here too, or it draws the warning.
const char* const kKnown[] = {"xname", "yname", "i",   "im",  "ip", "use", "grf", "refpoint",
                              "tr",    "psx",   "psy", "psr", "bit", "opr", "o",  "x",
                              "y",     "log",   "a",   "n",   "v",  "d"};

}  // namespace

void USAGE() {
  // The first %s takes the option, the second the key, the same order as in the printf calls below
  // that spell out their own conditions.
  const char* required = "       -%s %s (Namelist or required)\n";
  const char* optional = "       -%s %s (Optional)\n";
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  usage_line(required, kImageList);
  usage_line(optional, kPointImage);
  std::printf("       -%s %s (Optional, \nrequired if %s,%s are not given)\n", usage_option(kPointTable),
              usage_key(kPointTable), usage_key(kSingleX), usage_key(kSingleY));
  for (char const** d : {kBoxX, kBoxY, kRadius, kBit}) usage_line(required, d);
  std::printf("       -%s %s (optional, default is %s)\n", usage_option(kXColumn), usage_key(kXColumn), "RA");
  std::printf("       -%s %s (optional, default is %s)\n", usage_option(kYColumn), usage_key(kYColumn), "Dec");
  usage_line(optional, kPrefix);
  usage_line(optional, kOutputList);
  usage_line(required, kTransformation);
  std::printf("       -%s %s (Optional, the options are %s(default) and %s)\n", usage_option(kInputUse),
              usage_key(kInputUse), kCopyHeader, kCopyData);
  // The other half of the rule printed for kPointTable: the table is needed unless both
  // coordinates are given, and it is ignored when they are.
  for (char const** d : {kSingleX, kSingleY}) {
    std::printf("       -%s %s (Optional, if specified, %s is ignored)\n", usage_option(d), usage_key(d),
                usage_key(kPointTable));
  }
  std::printf("       -%s %s (Required if %s is plane_to_plane)\n", usage_option(kGrf), usage_key(kGrf),
              usage_key(kTransformation));
  for (char const** d : {kLog, kAncillary, kRefined}) usage_line(optional, d);
  std::printf("       -d  (prints debug statements) \n");
  std::printf("       -v  (verbose output)          \n");
}

// Prints a line for each unmatched option and does nothing else: the arguments stay as they are
// and the run goes on.
void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Words without a dash count as option values and are skipped, as is an empty argument, whose
    // first character is the terminator.
    if (argv[i][0] != '-') continue;
    bool known = false;
    for (const char* k : kKnown) known = known || std::strcmp(argv[i] + 1, k) == 0;
    if (!known) std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
  }
}
