// Allocation of the stack's arrays: a failure ends the run with the
// allocation code and the name of what could not be had, never a throw.
#pragma once

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "pixcore/object.h"
#include "pixcore/status.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

// `values` resized to n copies of `fill`; "memory allocation failed for "
// followed by `what`, code 0x4F, against `owner` when that fails.
template <class T>
void allocate_or_fail(pixcore::object* owner, std::vector<T>& values, std::size_t n, const T& fill,
                      const char* what) {
  try {
    values.assign(n, fill);
  } catch (const std::bad_alloc&) {
    values.clear();
    values.shrink_to_fit();
    pixcore::object::Stat.PrintErrorMessage(
        owner, (std::string("memory allocation failed for ") + what).c_str(), code::kAllocation);
  }
}

}  // namespace respbuild
