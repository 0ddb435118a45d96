// Whether a named input is a plain file that can be read, tested without
// opening anything else: opening a pipe for reading waits for a writer, so
// a pipe, folder or device given as a table is refused before it is opened.
#pragma once

#include <sys/stat.h>

#include <cstdio>

namespace skyweave {

// False when `path` names a pipe, a device or a socket: such an input is
// refused before it is opened, since opening a pipe waits for a writer and
// reading a device may never end. A name that does not exist, or a folder,
// is left to the opener, which reports it in its own way (and may read a
// missing name as an extended one).
inline bool opens_as_plain_file(const char* path) {
  struct stat st {};
  if (path == nullptr || stat(path, &st) != 0) return true;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
}

// True when `path` names a folder: it opens for reading as a file would,
// yet reads as no text at all.
inline bool names_folder(const char* path) {
  struct stat st {};
  return path != nullptr && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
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
