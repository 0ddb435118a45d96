// Non-copyable owner of a CFITSIO file handle: the file is closed on every
// path out of the scope that opened it.
#pragma once

#include <fitsio.h>

#include <utility>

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
  fitsfile** out() { close(); return &f_; }   // for fits_open_file / fits_create_file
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

}  // namespace skyweave
