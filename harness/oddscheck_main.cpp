// oddscheck: the main job's look at starodds' probability map: how many
// pixels exceed P = 0.99, and, for synthsky's stars on the map, the share
// whose nearest map pixel exceeds P = 0.9, by tercile of injected flux
// (faint, middle, bright).
//   oddscheck <probability map> <stars.tbl>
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

constexpr const char* kUsage = "usage: oddscheck <probability map> <stars.tbl>\n";

// The map value at each star's nearest pixel, in ascending order of flux;
// stars off the map are left out.
std::vector<double> star_values(const std::string& map, const std::string& star_list,
                                const std::vector<float>& pixels, long nx, long ny) {
  std::vector<ListedStar> stars = read_star_list(star_list);
  std::sort(stars.begin(), stars.end(),
            [](const ListedStar& a, const ListedStar& b) { return a.flux < b.flux; });
  const ImageWcs wcs(map);
  std::vector<double> values;
  for (const ListedStar& s : stars) {
    double x = 0, y = 0;
    if (!wcs.sky_to_pixel(s.ra, s.dec, &x, &y)) continue;
    const long ix = std::lround(x) - 1, iy = std::lround(y) - 1;  // nearest pixel, 0-based
    if (ix < 0 || iy < 0 || ix >= nx || iy >= ny) continue;
    values.push_back(pixels[static_cast<size_t>(iy * nx + ix)]);
  }
  return values;
}

void print_terciles(const std::vector<double>& values) {
  const char* names[] = {"faint", "middle", "bright"};
  const size_t n = values.size();
  for (size_t t = 0; t < 3; ++t) {
    const size_t begin = n * t / 3, end = n * (t + 1) / 3;
    const long above =
        std::count_if(values.begin() + static_cast<long>(begin),
                      values.begin() + static_cast<long>(end), [](double p) { return p > 0.9; });
    std::printf("stars of the %s flux tercile with P > 0.9 at their pixel: %.3f (%ld of %zu)\n",
                names[t], end > begin ? static_cast<double>(above) / (end - begin) : 0.0, above,
                end - begin);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int usage = harness_usage_status(argc, argv, 2, 2, kUsage);
  if (usage >= 0) return usage;
  try {
    long nx = 0, ny = 0;
    const std::vector<float> pixels = image_pixels(argv[1], &nx, &ny);
    const long above =
        std::count_if(pixels.begin(), pixels.end(), [](float p) { return p > 0.99f; });
    std::printf("pixels with P > 0.99: %ld of %zu\n", above, pixels.size());
    print_terciles(star_values(argv[1], argv[2], pixels, nx, ny));
  } catch (const std::exception& e) {
    std::printf("oddscheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
