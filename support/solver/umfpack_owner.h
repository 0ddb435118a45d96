// Owners of UMFPACK's symbolic and numeric factorisation objects: released
// on every path out of the scope that made them.
#pragma once

#include <umfpack.h>

#include <utility>

namespace skyweave {

template <void (*Free)(void**)>
class UmfpackObject {
 public:
  UmfpackObject() = default;
  ~UmfpackObject() { reset(); }
  UmfpackObject(const UmfpackObject&) = delete;
  UmfpackObject& operator=(const UmfpackObject&) = delete;
  UmfpackObject(UmfpackObject&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  UmfpackObject& operator=(UmfpackObject&& o) noexcept {
    if (this != &o) {
      reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  void* get() const { return p_; }
  void** out() {  // for umfpack_di_symbolic / umfpack_di_numeric
    reset();
    return &p_;
  }
  void reset() {
    if (p_ != nullptr) Free(&p_);
    p_ = nullptr;
  }

 private:
  void* p_ = nullptr;
};

using UmfpackSymbolic = UmfpackObject<umfpack_di_free_symbolic>;
using UmfpackNumeric = UmfpackObject<umfpack_di_free_numeric>;

}  // namespace skyweave
