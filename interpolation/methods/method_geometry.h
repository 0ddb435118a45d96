// What every regridding method needs of the run's records, unpacked once per
// frame: the input frame's size, the output sub-image and its placement in
// the grid reference frame (GRF), and the pixel-scale ratios of the frame's
// two-plane record.
//
// Pixel conventions (shared by the methods): support/common/pixel_convention.h.
// The two-plane transforms and the edge arrays hold FITS coordinates; the
// overlap library and the sampling kernels work in continuous ones, and a
// GRF coordinate becomes a sub-image one by losing the offset as well.
#pragma once

#include <cstddef>

#include "interpolation/methods/regrid_options.h"
#include "support/twoplane/twoplane.h"

struct InterpGeometry {
  int nx = 0, ny = 0;              // input frame [pixels]
  int image_x = 0, image_y = 0;    // output sub-image [pixels]
  int offset_x = 0, offset_y = 0;  // sub-image offset in the GRF (whole pixels)
  const double* xe = nullptr;      // GRF edge x coordinates, image_x + 1 of them [FITS px]
  const double* ye = nullptr;      // GRF edge y coordinates, image_y + 1 of them [FITS px]

  std::size_t input_size() const { return static_cast<std::size_t>(nx) * ny; }
  std::size_t output_size() const { return static_cast<std::size_t>(image_x) * image_y; }
};

// interp_geometry: the frame size and sub-image of the current frame.
//   Given:    opts   sub-image size, offsets (truncated to whole pixels) and
//                    edge arrays (used only when they hold image_x + 1 and
//                    image_y + 1 values; callers that need them check xe/ye)
//             nx, ny input frame size [pixels]
//   Returns:  the unpacked geometry (negative sizes become 0).
InterpGeometry interp_geometry(const RegridOptions* opts, int nx, int ny);

// interp_pixel_ratios: rx = |inc1[0] / inc2[0]|, ry = |inc1[1] / inc2[1]|,
// the input pixel's size in output pixels along each axis, so that rx*ry is
// the area of one input pixel measured in output pixels.
void interp_pixel_ratios(const TwoPlaneRecord* plane, double* rx, double* ry);

// interp_count_real: number of values among the first n that are not NaN.
long interp_count_real(const double* values, std::size_t n);

// interp_fill_blank: sets the first n values to NaN (nothing when values is null).
void interp_fill_blank(double* values, std::size_t n);
