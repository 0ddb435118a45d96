// noisecheck: the main job's look at noisegauge's outputs: the median of a
// noise image and, given the S/N image and synthsky's star list, the
// signal-to-noise at the brightest injected star.
//   noisecheck <noise image> [<S/N image> <stars.tbl>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "harness/harness_usage.h"
#include "harness/image_probe.h"
#include "harness/star_list.h"

namespace {

// The rows of synthsky's star list, brightest first.
std::vector<ListedStar> stars_by_flux(const std::string& path) {
  std::vector<ListedStar> stars = read_star_list(path);
  std::sort(stars.begin(), stars.end(),
            [](const ListedStar& a, const ListedStar& b) { return a.flux > b.flux; });
  return stars;
}

// The signal-to-noise at the brightest star that the S/N image holds.
void print_brightest_snr(const std::string& snr_image, const std::string& star_list) {
  for (const ListedStar& s : stars_by_flux(star_list)) {
    bool on_image = false;
    const double snr = image_value_at(snr_image, s.ra, s.dec, &on_image);
    if (!on_image || !std::isfinite(snr)) continue;
    std::printf(
        "S/N at the brightest injected star on the image (flux %.0f at RA %.6f, "
        "Dec %.6f): %.1f\n",
        s.flux, s.ra, s.dec, snr);
    return;
  }
  std::printf("no injected star lies on %s\n", snr_image.c_str());
}

constexpr const char* kUsage = "usage: noisecheck <noise image> [<S/N image> <stars.tbl>]\n";

}  // namespace

int main(int argc, char** argv) {
  // One argument or three: the S/N image comes with its star list.
  const int usage = harness_usage_status(argc, argv, 1, 3, kUsage);
  if (usage >= 0) return usage;
  if (argc == 3) return harness_usage_status(argc, argv, 1, 1, kUsage);
  try {
    std::printf("median noise of %s: %.4g\n", argv[1], image_median(argv[1]));
    if (argc == 4) print_brightest_snr(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::printf("noisecheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
