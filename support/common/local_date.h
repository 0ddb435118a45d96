// The local date and time as the outputs give it: asctime's text
// ("Sun Dec 27 09:55:05 2026") without its line end.
#pragma once

#include <ctime>
#include <string>

namespace skyweave {

// local_date_text: now, in local time, as above; `unknown` when the clock
// or the local time cannot be read.
inline std::string local_date_text(const char* unknown = "") {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (now == static_cast<std::time_t>(-1) || localtime_r(&now, &local) == nullptr) return unknown;
  char text[64];
  std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local);
  return text;
}

}  // namespace skyweave
