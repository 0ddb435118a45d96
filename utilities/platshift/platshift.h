// platshift: copies a Fortran source line by line and carries out the
// commands of its marked comment lines ("c%%%Win: d 3") for a Windows or
// Macintosh target: drop lines, activate commented-out lines, strip a
// first character, halve doubled backslashes.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "support/lines/line_writer.h"

inline constexpr const char* kPlatshiftVersion = "1.0  A60601";
inline constexpr int kPlatshiftUsageStatus = 32;
inline constexpr int kPlatshiftErrorStatus = 64;

// The target platform: "win", "mac" or both ("winmac").
struct PlatshiftTarget {
  bool win = false;
  bool mac = false;
};

struct PlatshiftCounts {
  long long input_lines = 0;
  long long output_lines = 0;
  long long activate_commands = 0;
  long long lines_activated = 0;
  long long delete_commands = 0;
  long long lines_deleted = 0;
  long long backslash_commands = 0;
  long long backslash_lines = 0;
  long long backslashes_removed = 0;
  long long total = 0;  // the counts of all executed commands
};

// One pass: the streams, the target, the counters and the message writer.
struct PlatshiftPass {
  std::FILE* in = nullptr;
  std::FILE* out = nullptr;
  PlatshiftTarget target;
  PlatshiftCounts counts;
  skyweave::lines::LineWriter* messages = nullptr;
};

// platshift_run: the whole program. Returns the exit status: 0, 32 (usage)
// or 64 (an error; no output is left).
int platshift_run(int argc, char** argv);

// platshift_usage: the usage text.
void platshift_usage(skyweave::lines::LineWriter* messages);

// platshift_target: the platform from its first 6 characters; false when
// it names neither "win" nor "mac".
bool platshift_target(const char* platform, PlatshiftTarget* target);

// platshift_copy: the main loop over pass->in. Returns 0 at the end of the
// input, 64 after an error (message printed).
int platshift_copy(PlatshiftPass* pass);

// platshift_read_count: the count after a command letter: leading blanks
// skipped, the token ending at a blank, a comma or the end; a decimal
// integer with an optional sign that fits an int. False for anything
// else, an empty token included.
bool platshift_read_count(std::string_view text, int* n);

// platshift_halve_backslashes: every doubled backslash of `line` reduced
// to one; returns the number removed.
long long platshift_halve_backslashes(std::string* line);

// platshift_summary: the summary records after a complete pass.
void platshift_summary(const PlatshiftCounts& counts, const std::string& output_name,
                       skyweave::lines::LineWriter* messages);
