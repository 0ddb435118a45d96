// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options stampcut does not know.
#include <cstdio>
#include <cstring>

#include "pixcore/utilities.h"
#include "pointsource/stampcut/stampcut.h"

namespace {

using namespace stampcut;

const char* option(char const** d) { return d[1]; }
const char* key(char const** d) { return d[0]; }

void line(const char* form, char const** d) { std::printf(form, option(d), key(d)); }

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
  line(required, kImageList);
  std::printf("       -%s %s (Optional, \nrequired if %s,%s are not given)\n", option(kPointTable),
              key(kPointTable), key(kSingleX), key(kSingleY));
  line(required, kSizeX);
  line(required, kSizeY);
  std::printf("       -%s %s (optional, default is %s)\n", option(kXColumn), key(kXColumn), "RA");
  std::printf("       -%s %s (optional, default is %s)\n", option(kYColumn), key(kYColumn), "Dec");
  for (char const** d : {kCubePrefix, kStackPrefix, kTablePrefix, kOutputList}) line(optional, d);
  line(required, kTransformation);
  line(optional, kPMask);
  line("       -%s %s (Namelist or required if P-mask file is given)\n", kPMaskValue);
  line("       -%s %s (Optional, doesnot include PMask)\n", kNMasks);
  std::printf("       -%s# %s# (# runs from 1 to %s)\n", option(kMaskList), key(kMaskList),
              key(kNMasks));
  std::printf("       -%s# %s# (Required for each %s#)\n", option(kMaskValue), key(kMaskValue),
              key(kMaskList));
  for (char const** d : {kSingleX, kSingleY}) {
    std::printf("       -%s %s (Optional, if specified, %s is ignored)\n", option(d), key(d),
                key(kPointTable));
  }
  std::printf("       -%s %s (Required if %s is plane_to_plane)\n", option(kGrf), key(kGrf),
              key(kTransformation));
  for (char const** d : {kLog, kAncillary, kRefined}) line(optional, d);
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
