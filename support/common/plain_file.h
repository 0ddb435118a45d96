// Whether a named input is a plain file that can be read, tested without
// opening anything else: opening a pipe for reading waits for a writer, so
// a pipe, folder or device given as a table is refused before it is opened.
#pragma once

#include <sys/stat.h>

#include <cstdio>

namespace skyweave {

// True unless `path` names something that exists and is no regular file
// (a pipe, a device, a folder): such an input is refused before it is
// opened, since opening or reading it can wait for ever or never end. A name
// that does not exist is left to the opener, which reports it (and may read
// it as an extended name).
inline bool opens_as_plain_file(const char* path) {
  struct stat st {};
  return path == nullptr || stat(path, &st) != 0 || S_ISREG(st.st_mode);
}

inline bool readable_plain_file(const char* path) {
  struct stat st {};
  if (stat(path, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) return false;
  std::fclose(f);
  return true;
}

}  // namespace skyweave
