// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options tilelink does not know.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "pointsource/common/usage_lines.h"
#include "pointsource/tilelink/tilelink.h"

namespace {

using namespace tilelink;

using pointsource::usage_line;

// The names are held without their leading dash, because CheckForUnknownArguments compares from
// the second character on. An option that USAGE prints but this list lacks is reported as unknown,
// so the two change together.
const char* const kKnown[] = {"i",   "id", "odetmap", "grf", "edge", "refpoint", "log",
                              "a",   "ui", "n",       "v",   "d",    "vv"};

}  // namespace

void USAGE() {
  std::printf("       -n <input_namelist_fname> (Optional)\n");
  for (char const** d : {kImageList, kDetectList, kMapName}) {
    usage_line("       -%s %s (Namelist or required)\n", d);
  }
  usage_line("       -%s %s (Required if )\n", kGrf);
  usage_line("       -%s %s (Required if user input table )\n", kUserInput);
  // Printed directly because the format takes a number, the default 0, after the option (element
  // 1) and the namelist key (element 0).
  std::printf("       -%s %s (Optional, default is %d)\n", kEdge[1], kEdge[0], 0);
  for (char const** d : {kRefined, kLog, kAncillary}) usage_line("       -%s %s (Optional)\n", d);
  std::printf("       -d  (prints debug statements) \n");
  std::printf("       -v  (verbose output)          \n");
  std::printf("       -vv (superverbose output)\n\n");
}

void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    // Words without a leading dash are skipped as option values. The match below is exact, so -vv
    // needs its own entry beside -v.
    if (argv[i][0] != '-') continue;
    bool known = false;
    for (const char* k : kKnown) known = known || std::strcmp(argv[i] + 1, k) == 0;
    if (!known) std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
  }
}
