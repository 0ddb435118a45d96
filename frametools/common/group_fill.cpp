/*
 * Sizes and zeroes a label map, turning a failed allocation into an error message and a false
 * return that the caller must check.
 */
#include "frametools/common/group_fill.h"

#include <new>

#include "pixcore/object.h"
#include "pixcore/status.h"

namespace frametools {

bool assign_label_map(LabelMap& labels, int nx, int ny) {
  try {
    labels.Assign(nx, ny);
  } catch (const std::bad_alloc&) {
    pixcore::object::Stat.PrintErrorMessage(1, "memory allocation failed for map in Hitscans",
                                            kMapAllocationFailed);
    return false;
  }
  return true;
}

}  // namespace frametools
