// The stamps of one point: for every image it falls on, the block of
// psx x psy pixels about the pixel that holds it, NaN off the image.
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

void PostStampStack::CropImages(ImageStack& stack,
                                pointsource::CoordinateTransformer& transformer, double x,
                                double y) {
  using Kind = pointsource::CoordinateTransformer::Kind;
  no_transform = transformer.type() == Kind::kNoTransform;
  crval1 = x;
  crval2 = y;
  if (transformer.type() == Kind::kPlaneToPlane) transformer.ConvertXYtoRADec(x, y, &crval1, &crval2);
  const int hx = psx / 2, hy = psy / 2;
  const float blank = std::numeric_limits<float>::quiet_NaN();
  for (int i = 0; i < stack.Count(); ++i) {
    double px = 0.0, py = 0.0;
    if (transformer.Transform(x, y, &px, &py, i) == pointsource::kPointUnmappable) continue;
    if (!(std::fabs(px) < kFar && std::fabs(py) < kFar)) continue;
    const ImageStack::Image& image = stack.images[static_cast<size_t>(i)];
    const int ix = static_cast<int>(std::floor(px));
    const int iy = static_cast<int>(std::floor(py));
    if (iy + hy < 0 || iy - hy >= image.ny || ix + hx < 0 || ix - hx >= image.nx) continue;
    std::vector<float>& stamp = data[static_cast<size_t>(count)];
    size_t s = 0;
    for (int row = iy - hy; row <= iy + hy; ++row) {
      const bool row_in = row >= 0 && row < image.ny;
      for (int col = ix - hx; col <= ix + hx; ++col) {
        stamp[s++] = row_in && col >= 0 && col < image.nx
                         ? image.data[static_cast<size_t>(row) * image.nx + col]
                         : blank;
      }
    }
    crpix1[static_cast<size_t>(count)] = static_cast<float>(px - ix + hx + 0.5);
    crpix2[static_cast<size_t>(count)] = static_cast<float>(py - iy + hy + 0.5);
    array_x[static_cast<size_t>(count)] = static_cast<float>(px);
    array_y[static_cast<size_t>(count)] = static_cast<float>(py);
    stack.cropped_image_index[static_cast<size_t>(count)] = i;
    ++count;
  }
}

}  // namespace stampcut
