// The star image: the PRF at whole stamp-pixel offsets from its centre,
// summing to 1.
#include "pixcore/fits_output_image.h"
#include "pointsource/respbuild/respbuild.h"

namespace respbuild {

// Samples the PRF grid one stamp pixel apart, through its centre element, and writes the samples
// divided by their sum. One pass sums and a second fills the image. A sum that is zero, negative
// or NaN returns false before the output is opened; an output that was not named returns true.
bool ImageStack::WriteStar(const float* pixels, char const** star_file) {
  pixcore::FitsOutputImage star(star_file, pixcore::kPixelFloat, pixcore::kOptionalQuiet);
  star.Parse();
  if (!star.filename->have_value) return true;
  star.MakeEssential();
  // Rounding up to odd matches the loops below: 73 / 4 = 18 becomes 19, for samples 0 to 72.
  const int sx = out_prf_x / resample_x + (out_prf_x / resample_x % 2 == 0 ? 1 : 0);
  const int sy = out_prf_y / resample_y + (out_prf_y / resample_y % 2 == 0 ? 1 : 0);
  const int x0 = (out_prf_x / 2) % resample_x, y0 = (out_prf_y / 2) % resample_y;
  double sum = 0.0;
  for (int y = y0; y < out_prf_y; y += resample_y) {
    for (int x = x0; x < out_prf_x; x += resample_x)
      sum += pixels[static_cast<size_t>(y) * out_prf_x + x];
  }
  if (!(sum > 0.0)) return false;
  star.Allocate(sx, sy);
  size_t k = 0;
  for (int y = y0; y < out_prf_y; y += resample_y) {
    for (int x = x0; x < out_prf_x; x += resample_x) {
      star.fdata[k++] = static_cast<float>(pixels[static_cast<size_t>(y) * out_prf_x + x] / sum);
    }
  }
  star.Open("w");
  star.WriteAll();
  star.Close();
  return true;
}

}  // namespace respbuild
