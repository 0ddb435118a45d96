// colorlink's messages on standard output: the error, warning and advisory
// prefixes, the counted warnings, the timing lines and the one exit path of
// a fatal condition.
#pragma once

#include <string>

// The prefixes of a fatal error (the run ends with 64) and of a warning
// (the run goes on and ends with 32).
constexpr const char* kColorlinkError = "\n* * * E R R O R:  ";
constexpr const char* kColorlinkWarning = "\n* * * W A R N I N G:  ";

// colorlink_error, colorlink_warning: print the prefix and `text` as it is
// (`text` carries its own line ends).
void colorlink_error(const std::string& text);
void colorlink_warning(const std::string& text);

// colorlink_counted_warning: one occurrence of a counted warning. The
// counter is incremented; the warning (prefix and `text`) is printed while
// the counter is at most max_warning_count, followed by the advisory when
// it equals it; the flag becomes -1 whether or not anything was printed.
//   Given:    text     the warning after its prefix
//   Returned: counter  the warning's counter, incremented
//             flag     warning_flag_io or warning_flag_proc, set to -1
void colorlink_counted_warning(int* counter, int* flag, const std::string& text);

// colorlink_timing: "\n###TIMING_INFO:  <what> on " and the date line.
void colorlink_timing(const char* what);

// colorlink_exit: the end of a run by a fatal condition: flushes standard
// output and ends the process with `status`. The run's outputs are left
// unpublished, so the exit handler of the output writer removes their
// temporaries and older files of their names stay as they were. No other
// code of colorlink ends the process.
[[noreturn]] void colorlink_exit(int status);
