// The two tool hooks for the in-process tests: they record what SetUp hands
// them.
#include <cstdio>
#include <string>
#include <vector>

#include "pixcore/namelist.h"

std::vector<std::string> g_unknown_check_words;

void USAGE() { std::printf("       -n <input_namelist_fname> (Optional)\n"); }

void CheckForUnknownArguments(int argc, char** argv) {
  g_unknown_check_words.assign(argv, argv + argc);
}
