// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options starblank does not know.
#include <cstdio>
#include <cstring>

#include "pointsource/starblank/starblank.h"

namespace {

using namespace starblank;

const char* option(char const** d) { return d[1]; }
const char* key(char const** d) { return d[0]; }

void line(const char* form, char const** d) { std::printf(form, option(d), key(d)); }

const char* const kKnown[] = {"xname", "yname", "i",   "im",  "ip", "use", "grf", "refpoint",
                              "tr",    "psx",   "psy", "psr", "bit", "opr", "o",  "x",
                              "y",     "log",   "a",   "n",   "v",  "d"};

}  // namespace

void USAGE() {
  const char* required = "       -%s %s (Namelist or required)\n";
  const char* optional = "       -%s %s (Optional)\n";
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  line(required, kImageList);
  line(optional, kPointImage);
  std::printf("       -%s %s (Optional, \nrequired if %s,%s are not given)\n", option(kPointTable),
              key(kPointTable), key(kSingleX), key(kSingleY));
  for (char const** d : {kBoxX, kBoxY, kRadius, kBit}) line(required, d);
  std::printf("       -%s %s (optional, default is %s)\n", option(kXColumn), key(kXColumn), "RA");
  std::printf("       -%s %s (optional, default is %s)\n", option(kYColumn), key(kYColumn), "Dec");
  line(optional, kPrefix);
  line(optional, kOutputList);
  line(required, kTransformation);
  std::printf("       -%s %s (Optional, the options are %s(default) and %s)\n", option(kInputUse),
              key(kInputUse), kCopyHeader, kCopyData);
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
    if (argv[i][0] != '-') continue;
    bool known = false;
    for (const char* k : kKnown) known = known || std::strcmp(argv[i] + 1, k) == 0;
    if (!known) std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
  }
}
