// Whether names of one list reach the same file: the same name twice, a
// symbolic link or a hard link. An in-place update must see each file once;
// a file reached twice would be corrected twice.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <tuple>
#include <vector>

namespace skyweave {

// first_shared_file: the first pair of list positions first < second whose
// names reach one file (same device and inode), in the order of `second`.
//   Returns: true and the pair; false when every name that exists reaches a
//   file of its own (names that cannot be looked up are left to the reader).
inline bool first_shared_file(const std::vector<std::string>& names, std::size_t* first,
                              std::size_t* second) {
  std::vector<std::tuple<dev_t, ino_t, std::size_t>> files;
  for (std::size_t k = 0; k < names.size(); ++k) {
    struct stat st {};
    if (stat(names[k].c_str(), &st) == 0) files.emplace_back(st.st_dev, st.st_ino, k);
  }
  std::sort(files.begin(), files.end());
  bool found = false;
  for (std::size_t k = 1; k < files.size(); ++k) {
    if (std::get<0>(files[k]) != std::get<0>(files[k - 1]) ||
        std::get<1>(files[k]) != std::get<1>(files[k - 1])) {
      continue;
    }
    const std::size_t later = std::get<2>(files[k]);
    if (!found || later < *second) {
      *first = std::get<2>(files[k - 1]);
      *second = later;
      found = true;
    }
  }
  return found;
}

}  // namespace skyweave
