// Fixtures of the method tests: an input frame and a grid reference frame
// (GRF) from the synthetic regridding inputs, the two-plane record
// between them, the run records set up for a whole-GRF sub-image, and one
// call of a method with the driver's pre-fill.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interpolation/methods/tesswarp_methods.h"
#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "synth/warp_frames.h"

namespace warp_test {

using skyweave::synth::FrameDescription;
using skyweave::synth::gaussian_source;
using skyweave::synth::ramp_with_star;
using Grid = skyweave::synth::WarpGrid;
using GridSpec = skyweave::synth::WarpGridSpec;

inline const std::vector<GridSpec>& all_grids() { return skyweave::synth::warp_grids(); }

// The input frame: n x n pixels of 1 arcsec, TAN; with zero_sip the CTYPEs
// end in "-SIP" and every A, B, AP, BP coefficient is 0.
inline FrameDescription input_frame(int n = 20, bool zero_sip = false) {
  return skyweave::synth::warp_input_frame(n, zero_sip);
}

// A GRF for `grid`: the identity grid is the frame itself; the others share
// its tangent point and are large enough that every input pixel lands at
// least three input pixels inside.
inline FrameDescription grf_for(const FrameDescription& frame, const GridSpec& grid) {
  return skyweave::synth::warp_output_grid(frame, grid);
}

// Input frame, GRF, the two-plane record between them and the run records
// for the whole GRF as the sub-image (offsets 0, edges i + 0.5).
struct WarpSetup {
  FrameDescription frame, grf;
  TwoPlaneRecord plane{};
  RegridOptions opts{};
  RegridFrame sizes{};
  WarpSetup() = default;
  WarpSetup(const WarpSetup&) = delete;
  WarpSetup& operator=(const WarpSetup&) = delete;
  ~WarpSetup() { Release_TwoPlane(&plane); }

  std::size_t input_size() const { return static_cast<std::size_t>(frame.nx) * frame.ny; }
  std::size_t output_size() const { return static_cast<std::size_t>(opts.image_x) * opts.image_y; }
  // rx * ry: an input pixel's area in output pixels.
  double area_ratio() const;
};

std::unique_ptr<WarpSetup> make_setup(const FrameDescription& frame, const FrameDescription& grf);

// The outputs of one method call.
struct WarpResult {
  std::vector<double> image, unc, covg, bad;
  int status = 0;
};

// Runs method 2 to 5 on image (and unc when not empty: uncertainty images
// given) with the driver's pre-fill (0, or NaN for method 4 without flux
// conservation), the method's parameters taken from setup.opts. Trace
// output is kept out of the test log unless verbose.
WarpResult run_method(WarpSetup& setup, int method, const std::vector<double>& image,
                      const std::vector<double>& unc = {}, int verbose = 0);

// Writes a free-form table of the points of a g x g grid (weights 1/g^2,
// with or without the weight column) into dir and returns its path.
std::string grid_table_path(const skyweave::synth::TempDir& dir, int g, bool with_weight = true);

// The 1-based input position of output pixel (i, j)'s centre.
bool output_centre_in_input(const WarpSetup& s, int i, int j, double* x, double* y);

}  // namespace warp_test
