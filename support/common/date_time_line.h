// The date line of the programs with drivers of their own (refgrid,
// colorlink): "MM/DD/YY at hh:mm:ss.\n", local time, the year less 2000.
#pragma once

#include <cstdio>
#include <ctime>

namespace skyweave {

// local_time_now: the local calendar time now; false when the system time
// is not available.
inline bool local_time_now(std::tm* out) {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) return false;
  return localtime_r(&now, out) != nullptr;
}

}  // namespace skyweave

// print_current_date_and_time: prints the date line on standard output and
// returns 1, or prints "00/00/00 at 00:00:00.\n" and returns 0 when the
// system time is not available.
inline int print_current_date_and_time() {
  std::tm t{};
  if (!skyweave::local_time_now(&t)) {
    std::printf("00/00/00 at 00:00:00.\n");
    return 0;
  }
  std::printf("%.2d/%.2d/%.2d at %.2d:%.2d:%.2d.\n", t.tm_mon + 1, t.tm_mday,
              t.tm_year + 1900 - 2000, t.tm_hour, t.tm_min, t.tm_sec);
  return 1;
}
