// Synthetic inputs of the regridding tests: the table of output grids
// (identity, shift, scales, rotation) placed relative to a small input
// frame, that frame, test images of known shape, and the free-form sample
// table of a regular grid of points.
//
// Pixel conventions: FITS pixel coordinates (the first pixel's centre is
// 1.0); images are n x n, row-major, element j * n + i for 0-based (i, j).
#pragma once

#include <vector>

#include "synth/fits_frames.h"
#include "synth/tarn_tables.h"

namespace skyweave::synth {

// The output grids of the regridding tests, relative to the input frame.
enum class WarpGrid { kIdentity, kShift, kHalf, kDouble, kRotated };

struct WarpGridSpec {
  const char* name;
  WarpGrid kind;
  double scale;             // output pixel size / input pixel size
  double rotation;          // output CROTA2 [deg]
  double shift_x, shift_y;  // output reference pixel moved by [output px]
};

// identity, shift (0.3, 0.7), scale 0.5, scale 2, rotation 17 degrees.
const std::vector<WarpGridSpec>& warp_grids();
// The entry of `kind`.
const WarpGridSpec& warp_grid_named(WarpGrid kind);

// The input frame: n x n pixels of 1 arcsec at (150, 2), TAN, CD matrix,
// the default pixel type; with zero_sip the CTYPEs end in "-SIP" and every
// A, B, AP, BP coefficient is 0.
FrameDescription warp_input_frame(int n, bool zero_sip);

// The output grid of `spec` for `frame` (no SIP, the frame's linear form):
// the frame itself for the identity; otherwise the frame's tangent point,
// large enough that every input pixel lands at least three input pixels
// inside.
FrameDescription warp_output_grid(const FrameDescription& frame, const WarpGridSpec& spec);

// Test images: a smooth positive ramp with a star; a quadratic (at FITS
// position (x, y)) and its n x n ramp, which cubic convolution with ALPHA
// -0.5 reproduces exactly; a Gaussian of total flux `flux` centred at FITS
// (cx, cy) on 0, and the same cut to 0 beyond 4.5 sigma.
std::vector<double> ramp_with_star(int n);
double quadratic(double x, double y);
std::vector<double> quadratic_ramp(int n);
std::vector<double> gaussian_source(int n, double cx, double cy, double sigma, double flux);
std::vector<double> compact_source(int n, double cx, double cy, double sigma, double flux);

// The free-form sample table of the points of a g x g grid on the unit
// square (cell centres, point_id from 1), with weights 1 / g^2 when
// with_weight; values with 17 significant digits.
TarnTableSpec grid_sample_table(int g, bool with_weight);

}  // namespace skyweave::synth
