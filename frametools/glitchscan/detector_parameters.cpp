// The detectors' shared parameter steps: the bit number and the minimum
// counts, a portion of a column's or a row's pixels.
#include <climits>
#include <cmath>

#include "frametools/glitchscan/glitchscan.h"
#include "pixcore/status.h"

namespace glitchscan {

void parse_mask_bit(pixcore::object* owner, pixcore::ListElement<int>& bit, int fallback,
                    const char* unset, const char* out_of_range) {
  bit.Parse(owner);
  if (!bit.have_value) {
    pixcore::object::Stat.PrintMessage(owner, unset, fallback);
    bit.set_value(fallback);
  }
  if (bit.value < 0 || bit.value > 7) {
    pixcore::object::Stat.PrintErrorMessage(owner, out_of_range, code::kBitOutOfRange);
  }
}

int minimum_count(int count, double portion) {
  const double product = static_cast<double>(count) * portion;
  if (std::isnan(product) || product >= static_cast<double>(INT_MAX)) return INT_MAX;
  if (product <= static_cast<double>(INT_MIN)) return INT_MIN;
  return static_cast<int>(product);
}

}  // namespace glitchscan
