// tessjoin's tile reader and the coverage statistics of a joined mosaic.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

#include "coadd/tessjoin/tessjoin.h"
#include "support/common/fits_file.h"
#include "support/common/image_extent.h"

namespace {

bool fail(ModuleStatus* s, int message) {
  s->code = module_code(kTjFnReadData, message);
  return false;
}

// True when the image's first two axes are nx x ny (any planes beyond are
// not read); also false when its size cannot be held as floats in a long.
bool image_shape_is(fitsfile* f, int nx, int ny, skyweave::ImageExtent* extent) {
  if (!skyweave::image_extent_fits(f, sizeof(float), LONG_MAX, extent)) return false;
  return extent->axes[0] == nx && extent->axes[1] == ny;
}

}  // namespace

bool tessjoin_read_data(std::vector<float>* pixels, const std::string& path, int nx, int ny,
                        ModuleStatus* status) {
  const long count = static_cast<long>(nx) * ny;
  if (module_inherits_failure(status)) return false;
  if (status->verbose)
    std::printf("read_data: Reading input data from FITS file %s\n", path.c_str());
  skyweave::FitsFile f;
  int st = 0;
  if (skyweave::open_fits_input(f.out(), path.c_str(), &st) != 0) return fail(status, kTjMsgRead);
  skyweave::ImageExtent extent;
  if (!image_shape_is(f.get(), nx, ny, &extent)) {
    std::printf("read_data: %s is %lld x %lld pixels where its tile is %d x %d\n", path.c_str(),
                extent.axes[0], extent.axes[1], nx, ny);
    return fail(status, kTjMsgRead);
  }
  try {
    pixels->assign(static_cast<std::size_t>(count), 0.0f);
  } catch (const std::bad_alloc&) {
    std::printf("Error in allocating memory for image %s read\n", path.c_str());
    return fail(status, kMsgMallocFailed);
  }
  int anynul = 0;
  if (count > 0) {
    fits_read_img(f.get(), TFLOAT, 1, count, nullptr, pixels->data(), &anynul, &st);
  }
  if (st != 0 || f.close() != 0) return fail(status, kTjMsgRead);
  return true;
}

CoverageStats coverage_stats(std::vector<float>* buffer) {
  CoverageStats stats;
  std::vector<float>& v = *buffer;
  const auto end =
      std::remove_if(v.begin(), v.end(), [](float x) { return x == 0.0f || std::isnan(x); });
  v.erase(end, v.end());
  for (float x : v) {
    stats.min = std::min(stats.min, x);
    stats.max = std::max(stats.max, x);
  }
  const std::size_t m = v.size();
  if (m == 0) return stats;
  // Only the middle order statistics are needed, not a full sort.
  const auto mid = v.begin() + static_cast<std::ptrdiff_t>(m / 2);
  std::nth_element(v.begin(), mid, v.end());
  const float b = *mid;
  if (m % 2 == 1) {
    stats.median = b;
  } else {
    const float a = *std::max_element(v.begin(), mid);
    stats.median = (a + b) * 0.5f;
  }
  return stats;
}
