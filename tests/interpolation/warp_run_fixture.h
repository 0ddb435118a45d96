// Fixtures of tesswarp's end-to-end method tests: small input frames with
// chosen pixel values, output grids (GRF tables) placed relative to them,
// one run of the built program and its outputs read back, and an
// independent libwcs mapping from output pixels into the input frame.
//
// Pixel conventions: FITS pixel coordinates (the first pixel's centre is
// 1.0); arrays are row-major, element j * nx + i for 0-based (i, j).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/warp_frames.h"
#include "tests/support/run_program.h"
#include "tests/support/warp_outputs.h"

namespace warp_run {

using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

using Grid = skyweave::synth::WarpGrid;
using GridSpec = skyweave::synth::WarpGridSpec;

inline const std::vector<GridSpec>& all_grids() { return skyweave::synth::warp_grids(); }
inline const GridSpec& grid_named(Grid kind) { return skyweave::synth::warp_grid_named(kind); }

// How the input frame's header describes its world coordinates.
enum class FrameHeader {
  kCd,            // CD matrix, plain TAN
  kCdZeroSip,     // CD matrix, "-SIP" CTYPEs, every A, B, AP, BP coefficient 0
  kCdeltZeroSip,  // CDELT/CROTA2 and "-SIP" CTYPEs with zero coefficients
};

// An n x n frame of 1 arcsec pixels at (150, 2), BITPIX -64.
FrameDescription input_frame(int n, FrameHeader header);

// The grid of `spec` for `frame` (CDELT/CROTA2 form): the frame's own grid
// for the identity, otherwise a grid with the frame's tangent point large
// enough that every input pixel lies at least three input pixels inside it.
FrameDescription grid_for(const FrameDescription& frame, const GridSpec& spec);

// rx * ry: an input pixel's area in output pixels.
double area_ratio(const FrameDescription& frame, const FrameDescription& grid);

// Writes the frame's header with `values` (nx * ny, first plane) as its
// pixels, as doubles. Throws on a CFITSIO error.
void write_image(const std::string& path, const FrameDescription& frame,
                 const std::vector<double>& values);

// Writes a GRF table (keyword lines only, full precision) of `grid`, which
// must have no SIP and a CDELT/CROTA2 description.
using skyweave::synth::write_grf_table;

// Writes a free-form sample table of the points of a g x g grid with
// weights 1 / g^2.
void write_grid_sample_table(const TempDir& dir, const std::string& name, int g);

// Input images (n x n): a smooth positive ramp with a star, a quadratic
// ramp that cubic convolution with ALPHA -0.5 reproduces exactly, and a
// Gaussian source of total flux about `flux`, cut to 0 beyond 4.5 sigma.
using skyweave::synth::compact_source;
using skyweave::synth::quadratic;  // at FITS position (x, y)
using skyweave::synth::quadratic_ramp;
using skyweave::synth::ramp_with_star;

// Runs tesswarp in `dir`, and reads back the files of one regridded frame.
using skyweave::testing::read_outputs;
using skyweave::testing::run_tesswarp;
using skyweave::testing::WarpOutputs;

// Maps output pixels into the input frame with libwcs only (no code under
// test): output pixel (i, j), 0-based, is GRF pixel (i + 1 + offset_x,
// j + 1 + offset_y).
class OutputToInput {
 public:
  OutputToInput(const FrameDescription& frame, const FrameDescription& grid, long offset_x,
                long offset_y);
  // The 1-based input position of the centre of output pixel (i, j).
  bool centre(long i, long j, double* x, double* y) const;

 private:
  skyweave::WcsPtr frame_, grid_;
  long offset_x_, offset_y_;
};

// Indices of the output pixels whose centre lies more than `margin` input
// pixels outside the n x n input frame, where no method can put anything.
std::vector<std::size_t> unreached_outputs(const WarpOutputs& out, const OutputToInput& map, int n,
                                           double margin);

// Sums over the output pixels: value * coverage where the coverage is not
// 0, and the non-blank values.
double flux_by_coverage(const WarpOutputs& out);
double flux_by_value(const WarpOutputs& out);

double sum(const std::vector<double>& v);

}  // namespace warp_run
