// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options stampcut does not know.
#include <cstdio>
#include <cstring>

#include "pixcore/utilities.h"
#include "pointsource/common/usage_lines.h"
#include "pointsource/stampcut/stampcut.h"

namespace {

using namespace stampcut;

using pointsource::usage_key;
using pointsource::usage_line;
using pointsource::usage_option;

const char* const kKnown[] = {"pm",  "pv",  "nmask", "xname", "yname", "i",     "ip", "grf",
                              "refpoint", "tr", "psx", "psy", "oc", "os", "ot", "olist",
                              "x",   "y",   "log",   "a",     "n",     "v",     "d"};

bool known(const char* name) {
  for (const char* k : kKnown) {
    if (std::strcmp(name, k) == 0) return true;
  }
  return pixcore::mystrcmp(name, "m") == 0 || pixcore::mystrcmp(name, "mv") == 0;
}

}  // namespace

void USAGE() {
  const char* required = "       -%s %s (Namelist or required)\n";
  const char* optional = "       -%s %s (Optional)\n";
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  usage_line(required, kImageList);
  std::printf("       -%s %s (Optional, \nrequired if %s,%s are not given)\n", usage_option(kPointTable),
              usage_key(kPointTable), usage_key(kSingleX), usage_key(kSingleY));
  usage_line(required, kSizeX);
  usage_line(required, kSizeY);
  std::printf("       -%s %s (optional, default is %s)\n", usage_option(kXColumn), usage_key(kXColumn), "RA");
  std::printf("       -%s %s (optional, default is %s)\n", usage_option(kYColumn), usage_key(kYColumn), "Dec");
  for (char const** d : {kCubePrefix, kStackPrefix, kTablePrefix, kOutputList}) usage_line(optional, d);
  usage_line(required, kTransformation);
  usage_line(optional, kPMask);
  usage_line("       -%s %s (Namelist or required if P-mask file is given)\n", kPMaskValue);
  usage_line("       -%s %s (Optional, doesnot include PMask)\n", kNMasks);
  std::printf("       -%s# %s# (# runs from 1 to %s)\n", usage_option(kMaskList), usage_key(kMaskList),
              usage_key(kNMasks));
  std::printf("       -%s# %s# (Required for each %s#)\n", usage_option(kMaskValue), usage_key(kMaskValue),
              usage_key(kMaskList));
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

void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i][0] == '-' && !known(argv[i] + 1)) {
      std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
    }
  }
}
