// The stamps of one point: for every image it falls on, the block of
// psx x psy pixels about the pixel that holds it, NaN off the image.
#include <algorithm>
#include <cmath>
#include <limits>

#include "pointsource/common/coordinate_transformer.h"
#include "pointsource/stampcut/stampcut.h"

namespace stampcut {

namespace {

// Positions this far off (or not finite) touch no image and would not
// convert to an int.
constexpr double kFar = 1e9;

}  // namespace

// Stamp rows from row y0 and columns from x0 on: the image's pixels where
// they lie on it, NaN elsewhere; the part on the image copied row by row.
void PostStampStack::cut(const ImageStack::Image& image, int x0, int y0,
                         std::vector<float>* stamp) const {
  const float blank = std::numeric_limits<float>::quiet_NaN();
  const int c0 = std::max(0, -x0), c1 = std::min(psx, image.nx - x0);  // columns on the image
  float* out = stamp->data();
  for (int r = 0; r < psy; ++r, out += psx) {
    const int row = y0 + r;
    if (row < 0 || row >= image.ny || c0 >= c1) {
      std::fill(out, out + psx, blank);
      continue;
    }
    std::fill(out, out + c0, blank);
    const float* in = image.data.data() + static_cast<size_t>(row) * image.nx + (x0 + c0);
    std::copy(in, in + (c1 - c0), out + c0);
    std::fill(out + c1, out + psx, blank);
  }
}

void PostStampStack::CropImages(ImageStack& stack,
                                pointsource::CoordinateTransformer& transformer, double x,
                                double y) {
  using Kind = pointsource::CoordinateTransformer::Kind;
  no_transform = transformer.type() == Kind::kNoTransform;
  crval1 = x;
  crval2 = y;
  if (transformer.type() == Kind::kPlaneToPlane) transformer.ConvertXYtoRADec(x, y, &crval1, &crval2);
  const int hx = psx / 2, hy = psy / 2;
  for (int i = 0; i < stack.Count(); ++i) {
    double px = 0.0, py = 0.0;
    if (transformer.Transform(x, y, &px, &py, i) == pointsource::kPointUnmappable) continue;
    if (!(std::fabs(px) < kFar && std::fabs(py) < kFar)) continue;
    const ImageStack::Image& image = stack.images[static_cast<size_t>(i)];
    const int ix = static_cast<int>(std::floor(px));
    const int iy = static_cast<int>(std::floor(py));
    if (iy + hy < 0 || iy - hy >= image.ny || ix + hx < 0 || ix - hx >= image.nx) continue;
    cut(image, ix - hx, iy - hy, &data[static_cast<size_t>(count)]);
    crpix1[static_cast<size_t>(count)] = static_cast<float>(px - ix + hx + 0.5);
    crpix2[static_cast<size_t>(count)] = static_cast<float>(py - iy + hy + 0.5);
    array_x[static_cast<size_t>(count)] = static_cast<float>(px);
    array_y[static_cast<size_t>(count)] = static_cast<float>(py);
    stack.cropped_image_index[static_cast<size_t>(count)] = i;
    ++count;
  }
}

}  // namespace stampcut
