// noisecheck: the main job's look at noisegauge's outputs: the median of a
// noise image and, given the S/N image and synthsky's star list, the
// signal-to-noise at the brightest injected star.
//   noisecheck <noise image> [<S/N image> <stars.tbl>]
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/table/tarn.h"
#include "tools/image_probe.h"

namespace {

struct Star {
  double ra = 0.0, dec = 0.0, flux = 0.0;
};

// The rows of synthsky's star list (columns ra, dec, flux), brightest first.
std::vector<Star> stars_by_flux(const std::string& path) {
  TblFileInfo* info = nullptr;
  const int h = tbl_open(path.c_str(), &info);
  if (h < 0) throw std::runtime_error("cannot read " + path);
  int rows = 0;
  tbl_numcheck(h, &rows);
  const int cr = tbl_column(h, "ra"), cd = tbl_column(h, "dec"), cf = tbl_column(h, "flux");
  std::vector<Star> stars;
  for (int r = 0; r < rows; ++r) {
    Star s;
    if (tbl_colval(h, r, cr, 1, &s.ra) != 0 || tbl_colval(h, r, cd, 1, &s.dec) != 0 ||
        tbl_colval(h, r, cf, 1, &s.flux) != 0) {
      tbl_close(h);
      throw std::runtime_error("cannot read row " + std::to_string(r + 1) + " of " + path);
    }
    stars.push_back(s);
  }
  tbl_close(h);
  std::sort(stars.begin(), stars.end(), [](const Star& a, const Star& b) { return a.flux > b.flux; });
  return stars;
}

// The signal-to-noise at the brightest star that the S/N image holds.
void print_brightest_snr(const std::string& snr_image, const std::string& star_list) {
  for (const Star& s : stars_by_flux(star_list)) {
    bool on_image = false;
    const double snr = image_value_at(snr_image, s.ra, s.dec, &on_image);
    if (!on_image || !std::isfinite(snr)) continue;
    std::printf("S/N at the brightest injected star on the image (flux %.0f at RA %.6f, "
                "Dec %.6f): %.1f\n", s.flux, s.ra, s.dec, snr);
    return;
  }
  std::printf("no injected star lies on %s\n", snr_image.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) {
    std::printf("usage: noisecheck <noise image> [<S/N image> <stars.tbl>]\n");
    return 64;
  }
  try {
    std::printf("median noise of %s: %.4g\n", argv[1], image_median(argv[1]));
    if (argc == 4) print_brightest_snr(argv[2], argv[3]);
  } catch (const std::exception& e) {
    std::printf("noisecheck: %s\n", e.what());
    return 64;
  }
  return 0;
}
