// The two hooks of the class-library set-up: the usage text of a run
// without arguments, and the warning about options hitscan does not know.
// A lone dash is known: it is the option of the two effective-threshold
// echoes, which have none.
#include <cstdio>

#include "frametools/hitscan/hitscan.h"
#include "pixcore/namelist.h"
#include "pixcore/tool_usage.h"

void USAGE() { hitscan::usage_table().print(); }

void CheckForUnknownArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == nullptr || argv[i][0] != '-' || argv[i][1] == '\0') continue;
    if (!hitscan::usage_table().knows(argv[i] + 1)) {
      std::printf("argument on the command line \"%s\" is not known\n", argv[i]);
    }
  }
}
