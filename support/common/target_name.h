// Whether a name can be given to a file at all: a folder entry holds at
// most NAME_MAX bytes and a path at most PATH_MAX. A run checks the names it
// derives before its first write, since a name that does not fit would fail
// only when the finished output is renamed onto it, after earlier outputs
// of the run were already in place.
#pragma once

#include <climits>
#include <string>

namespace skyweave {

inline bool target_name_fits(const std::string& path) {
  if (path.size() >= PATH_MAX) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('/', start);
    const std::size_t stop = end == std::string::npos ? path.size() : end;
    if (stop - start > NAME_MAX) return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

}  // namespace skyweave
