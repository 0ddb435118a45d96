// Non-copyable owner of a CFITSIO file handle: the file is closed on every
// path out of the scope that opened it.
#pragma once

#include <fitsio.h>
#include <pwd.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "support/common/plain_file.h"

namespace skyweave {

class FitsFile {
 public:
  FitsFile() = default;
  explicit FitsFile(fitsfile* f) : f_(f) {}
  ~FitsFile() { close(); }
  FitsFile(const FitsFile&) = delete;
  FitsFile& operator=(const FitsFile&) = delete;
  FitsFile(FitsFile&& o) noexcept : f_(std::exchange(o.f_, nullptr)) {}
  FitsFile& operator=(FitsFile&& o) noexcept {
    if (this != &o) {
      close();
      f_ = std::exchange(o.f_, nullptr);
    }
    return *this;
  }

  fitsfile* get() const { return f_; }
  fitsfile** out() {
    close();
    return &f_;
  }  // for fits_open_file / fits_create_file
  explicit operator bool() const { return f_ != nullptr; }

  // Closes now and returns CFITSIO's status of the close (0 when nothing was open).
  int close() {
    int status = 0;
    if (f_ != nullptr) fits_close_file(f_, &status);
    f_ = nullptr;
    return status;
  }

 private:
  fitsfile* f_ = nullptr;
};

// close_fits_output: closes a FITS file just written and checks that all of
// it reached the file. The library's close does not report a failed write
// of its last buffered data (a full disk, a file-size limit), so the file's
// size is compared with the end of its last unit.
//   Result: 0, the library's status of the flush or close, or WRITE_ERROR
//   when the file is shorter than its units.
inline int close_fits_output(FitsFile* f, const std::string& path) {
  int status = 0;
  LONGLONG head = 0, data = 0, end = 0;
  // The reason of a failed write (errno) is kept for the caller to report.
  errno = 0;
  fits_flush_file(f->get(), &status);
  const int flush_errno = errno;
  fits_get_hduaddrll(f->get(), &head, &data, &end, &status);
  const int closed = f->close();
  const int close_errno = errno;
  if (status != 0) {
    errno = flush_errno;
    return status;
  }
  if (closed != 0) return closed;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || st.st_size < end) {
    errno = close_errno;
    return WRITE_ERROR;
  }
  return 0;
}

// CFITSIO expands a leading "~/" (HOME) or "~user" of a name (after any
// "file://") itself and reads through a null entry when the user is
// unknown (a bare "~" names the user "") or HOME is unset: true when the
// name has no such prefix or the prefix names a home.
inline bool fits_home_prefix_known(const char* path) {
  if (path != nullptr && std::strncmp(path, "file://", 7) == 0) path += 7;
  if (path == nullptr || path[0] != '~') return true;
  if (path[1] == '/') return std::getenv("HOME") != nullptr;
  const char* end = std::strchr(path, '/');
  const std::string user(path + 1, end != nullptr ? end : path + std::strlen(path));
  return !user.empty() && getpwnam(user.c_str()) != nullptr;
}

// True when CFITSIO would take the name as a stream or a network source
// rather than a file: "-" and "stdin" (standard input, which can block) or
// a "scheme://" prefix other than "file://" (a download that can block).
inline bool fits_name_is_stream(const char* path) {
  if (path == nullptr) return false;
  if (std::strcmp(path, "-") == 0 || std::strcmp(path, "stdin") == 0) return true;
  return std::strstr(path, "://") != nullptr && std::strncmp(path, "file://", 7) != 0;
}

// open_fits_input: fits_open_file(READONLY) of an input, refusing with
// FILE_NOT_OPENED a name that exists and is no regular file (a pipe would
// block the open, a device never end), a stream or network name, and one
// whose "~user" prefix names no user, before CFITSIO opens it.
inline int open_fits_input(fitsfile** file, const char* path, int* status) {
  if (*status != 0) return *status;
  if (!opens_as_plain_file(path) || fits_name_is_stream(path) || !fits_home_prefix_known(path)) {
    return *status = FILE_NOT_OPENED;
  }
  return fits_open_file(file, path, READONLY, status);
}

}  // namespace skyweave
