/*
 * Prints colorlink's prefixed messages on standard output, limits how often a repeated warning
 * appears, and ends the process on a fatal condition.
 */
#include "merge/colorlink/colorlink_messages.h"

#include <cstdio>
#include <cstdlib>

#include "merge/colorlink/colorlink_settings.h"
#include "support/common/date_time_line.h"

void colorlink_error(const std::string& text) {
  std::printf("%s%s", kColorlinkError, text.c_str());
}

void colorlink_warning(const std::string& text) {
  std::printf("%s%s", kColorlinkWarning, text.c_str());
}

void colorlink_counted_warning(int* counter, int* flag, const std::string& text) {
  ++*counter;
  if (*counter <= max_warning_count) colorlink_warning(text);
  // With max_warning_count 3 and a counter starting at 0, calls 1 to 3 print, call 3 adds this
  // advisory, and later calls only count and set the flag.
  if (*counter == max_warning_count)
    std::printf("\n* * * A D V I S O R Y:  Last time this specific WARNING is printed.\n");
  *flag = -1;
}

void colorlink_timing(const char* what) {
  std::printf("\n###TIMING_INFO:  %s on ", what);
  print_current_date_and_time();
}

void colorlink_exit(int status) {
  std::fflush(stdout);
  std::exit(status);
}
