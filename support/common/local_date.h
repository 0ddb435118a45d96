// The local date and time as the output images' creation COMMENT cards give
// it: asctime's text without its line end.
#pragma once

#include <ctime>
#include <string>

namespace skyweave {

inline std::string local_date_text() {
  const std::time_t now = std::time(nullptr);
  const std::tm* local = std::localtime(&now);
  std::string t = local != nullptr ? std::asctime(local) : "";
  if (!t.empty() && t.back() == '\n') t.pop_back();
  return t;
}

}  // namespace skyweave
