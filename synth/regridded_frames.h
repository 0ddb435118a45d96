// Fixtures of the modules that read regridded frames (outlier rejection,
// co-addition): the grid reference frame (GRF) as a table, regridded
// frames with their uncertainty and coverage images as the regridding
// module writes them, geometry tables in its layout, and a seeded set of
// many frames over a large grid for end-to-end runs and benchmarks.
//
// Pixel conventions: FITS pixel coordinates in headers (the first pixel's
// centre is 1.0); pixel arrays are row-major, element j * nx + i for the
// 0-based pixel (i, j); offsets are 0-based GRF pixels: frame pixel (i, j)
// is GRF pixel (i + x_offset, j + y_offset).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/fits_frames.h"

namespace skyweave::synth {

// Writes a GRF table (keyword lines only, full precision) of `grid`, which
// must have no SIP and a CDELT/CROTA2 description.
void write_grf_table(const std::string& path, const FrameDescription& grid);

// A TAN grid of nx x ny pixels of `pixel_arcsec` at (150, 2), turned by
// crota2, reference pixel at its centre, in the CDELT/CROTA2 form.
FrameDescription grf_grid(long nx, long ny, double pixel_arcsec = 1.0, double crota2 = 0.0);

// The header of a regridded frame of nx x ny pixels at (x_offset, y_offset)
// on `grid`: the GRF's CDELT/CROTA2 description with CRPIX less the offset,
// TWRPOFFX, TWRPOFFY and REFINED as further cards, no CD and no SIP, and
// BITPIX -32 (what the regridding module writes).
FrameDescription regridded_frame(const FrameDescription& grid, int x_offset, int y_offset, long nx,
                                 long ny);

// Writes `frame`'s header with `values` (nx * ny floats) as its pixels;
// used for regridded frames, uncertainty and coverage images alike.
// Throws std::runtime_error on a CFITSIO error.
void write_float_image(const std::string& path, const FrameDescription& frame,
                       const std::vector<float>& values);

// One row of a geometry table.
struct GeometryRow {
  int nx = 0, ny = 0, x_offset = 0, y_offset = 0;
  std::string filename;  // without the directory
};

// The geometry table text in the regridding module's layout ("\char
// OUTPUT_DIR" when output_dir is not empty, image_id counted from 1), made
// here independently of the programs' writers.
std::string geometry_table_text(const std::string& output_dir,
                                const std::vector<GeometryRow>& rows);

// A set of regridded frames on one grid, as the co-addition and outlier
// modules read it.
struct RegriddedSet {
  std::string dir, grf, geometry, unc_list, cov_list;
  std::string mask_list;  // masks (regridded_masks.h): the list of the masks
  std::vector<std::string> frames, uncs, covs;
  std::vector<GeometryRow> rows;
  FrameDescription grid;
};

// One frame placed on the grid with its pixels (nx * ny each; an empty
// uncertainty or coverage array writes no such image) and further cards.
struct PlacedFrame {
  int x_offset = 0, y_offset = 0;
  long nx = 0, ny = 0;
  std::vector<float> values, uncs, covs;
  std::vector<std::string> extra_cards;
};

// Writes the frames into `dir` (which must exist) as frame_<k>.fits,
// unc_<k>.fits, cov_<k>.fits (k from 1), the geometry table geom.tbl
// (OUTPUT_DIR dir + "/"), the lists uncs.lst and covs.lst of the images
// written (names with dir, geometry order) and the GRF table grf.tbl.
RegriddedSet write_placed_frames(const std::string& dir, const FrameDescription& grid,
                                 const std::vector<PlacedFrame>& frames);

// A seeded set of regridded frames over one grid: every frame with its
// uncertainty and coverage image, the geometry table, the uncertainty and
// coverage lists (in geometry order) and the GRF table.
struct RegriddedSetSpec {
  long grid = 2048;  // NAXIS1 = NAXIS2 of the GRF
  long frame = 512;  // every frame frame x frame
  int frames = 160;  // depth about frames * frame^2 / grid^2
  double background = 1000.0;
  double sigma_min = 1.0, sigma_max = 4.0;  // uncertainty of a frame, uniform
  std::uint64_t seed = 3;
};

// Writes the set as write_placed_frames does (every frame with its
// uncertainty and coverage image), frame by frame. Frames lie at
// seeded offsets inside the grid; values are background plus Gaussian
// noise of the frame's sigma, uncertainties that sigma, coverage 1 with a
// coverage of 0.5 and NaN values along the first row and column.
RegriddedSet write_regridded_set(const std::string& dir, const RegriddedSetSpec& spec);

// cached_regridded_set: the set of `spec` in a folder kept between runs,
// $TMPDIR/skyweave-regridded-<grid>-<frame>-<frames>-<seed>, written (in a
// folder beside it, then renamed) only when it is not there yet.
RegriddedSet cached_regridded_set(const RegriddedSetSpec& spec);

}  // namespace skyweave::synth
