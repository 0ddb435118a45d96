// The replacement: one pass over the pixels.
#include <cstdint>
#include <cstring>

#include "frametools/dualveil/dualveil.h"
#include "pixcore/fits_output_image.h"
#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"

namespace dualveil {

// The arrays are distinct images (restrict), and the pixel is chosen by its
// bits without a branch: the loop is vectorised, and a NaN keeps its bits.
int replace_pixels(const float* __restrict short_pixels, const int* __restrict detect,
                   const int* __restrict diff_detect, long n, float* __restrict repaired,
                   short* __restrict mask) {
  int count = 0;
  for (long i = 0; i < n; ++i) {
    // Both maps flag the pixel: strictly positive, so negative values do not.
    const std::uint32_t flagged = (detect[i] > 0) & (diff_detect[i] > 0);
    const std::uint32_t keep = flagged - 1u;  // all ones where the long pixel stays
    std::uint32_t s, r;
    std::memcpy(&s, &short_pixels[i], sizeof s);
    std::memcpy(&r, &repaired[i], sizeof r);
    r = (s & ~keep) | (r & keep);
    std::memcpy(&repaired[i], &r, sizeof r);
    mask[i] = static_cast<short>(flagged);
    count += static_cast<int>(flagged);
  }
  return count;
}

int ReplaceBadPixels(pixcore::FitsInputImage&, pixcore::FitsInputImage& short_exposure,
                     pixcore::FitsInputImage& detect, pixcore::FitsInputImage& diff_detect,
                     pixcore::FitsOutputImage& repaired, pixcore::FitsOutputImage& mask) {
  const int count = replace_pixels(short_exposure.fdata, detect.idata, diff_detect.idata,
                                   repaired.getNumPixels(), repaired.fdata, mask.sdata);
  // The echo keeps its own copy of the cell.
  pixcore::ListElement<int> replaced(kReplacedCount);
  replaced.set_value(count);
  pixcore::object::Stat.list.Add(&replaced, pixcore::kTypeInt);
  return count;
}

}  // namespace dualveil
