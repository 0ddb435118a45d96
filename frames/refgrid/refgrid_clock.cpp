/*
 * Reads the system clock as local calendar time and prints it, falling back to a row of zeros when
 * the clock or the conversion fails.
 */
#include "frames/refgrid/refgrid_clock.h"

#include <cstdio>

bool refgrid_local_time(std::tm* out) {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  return localtime_r(&now, out) != nullptr;
}

int print_current_date_and_time() {
  std::tm t{};
  if (!refgrid_local_time(&t)) {
    std::printf("00/00/00 at 00:00:00.\n");
    return 0;
  }
  // The year is padded to two digits, so 2007 prints as 07.
  std::printf("%.2d/%.2d/%.2d at %.2d:%.2d:%.2d.\n", t.tm_mon + 1, t.tm_mday, t.tm_year + 1900 - 2000,
              t.tm_hour, t.tm_min, t.tm_sec);
  return 1;
}
