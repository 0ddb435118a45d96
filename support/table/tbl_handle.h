// Scope guard for a TARN table handle: closes the table on every path out of
// the code that opened it, unless the handle is passed on by release().
#pragma once

#include "support/table/tarn.h"

class TblHandle {
 public:
  // Given: a handle from tbl_open / tbl_openw, or a negative value (nothing
  // to close).
  explicit TblHandle(int h) : h_(h) {}
  ~TblHandle() {
    if (h_ >= 0) tbl_close(h_);
  }
  TblHandle(const TblHandle&) = delete;
  TblHandle& operator=(const TblHandle&) = delete;

  // Returned: the guarded handle (negative when none).
  int get() const { return h_; }

  // Returned: the handle, which the caller now closes; the guard closes
  // nothing any more.
  int release() {
    const int h = h_;
    h_ = -1;
    return h;
  }

 private:
  int h_;
};
