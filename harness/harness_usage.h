// The command line of a harness program: its usage for -h or --help and for
// a wrong count of arguments, and output names that are options mistaken
// for names.
#pragma once

#include <cstdio>
#include <cstring>

// Whether any argument asks for the usage (-h or --help).
inline bool harness_help_asked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) return true;
  }
  return false;
}

// Prints `usage` and gives the exit status when the arguments ask for it
// (0) or their count lies outside least..most (64); -1 when the run goes on.
inline int harness_usage_status(int argc, char** argv, int least, int most, const char* usage) {
  const bool asked = harness_help_asked(argc, argv);
  if (!asked && argc - 1 >= least && argc - 1 <= most) return -1;
  std::fputs(usage, stdout);
  return asked ? 0 : 64;
}

// Whether `name` may name an output: one that begins with "-" is an option
// given where the name belongs, and is refused with a message.
inline bool harness_output_name_ok(const char* program, const char* what, const char* name) {
  if (name[0] != '-') return true;
  std::printf("%s: the %s must not begin with \"-\": %s\n", program, what, name);
  return false;
}
