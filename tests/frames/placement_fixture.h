// Fixtures of the placement tests: a grid reference frame made by the real
// refgrid from a multi-frame table, its libwcs record for placing frames,
// SIP frames placed on it, and the integer rows of the tables that
// tessshape and tesswarp write, read back with the test-support table
// reader.
//
// Pixel conventions: FITS pixel coordinates (the first pixel's centre is
// 1.0); table offsets are 0-based pixel counts, as the tables hold them.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "synth/fits_frames.h"
#include "synth/temp_dir.h"
#include "tests/support/tables/tarn_readback.h"

namespace placement {

using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;

// The keywords of a table (name -> value text).
using Keywords = skyweave::testing::TarnKeywords;

// Runs refgrid on the multi-frame table of `frames` and returns the path of
// the GRF table it wrote (dir/grf.tbl). Fails the test when refgrid fails.
std::string make_grf_with_refgrid(const TempDir& dir, const std::vector<FrameDescription>& frames);

// The keywords of a TARN table; throws when it cannot be read.
inline Keywords read_keywords(const std::string& path) {
  return skyweave::testing::read_tarn_keywords(path);
}

// The grid of a GRF table as a libwcs record, with its size.
struct Grid {
  skyweave::WcsPtr wcs;
  int nx = 0, ny = 0;
};
Grid grid_of(const Keywords& grf);

// A SIP frame (order 3, 1.5 px at the corners, seeded) of nx x ny pixels of
// `pixel_arcsec`, turned by crota2, centred on grid position (gx, gy).
FrameDescription frame_on_grid(const Grid& grid, double gx, double gy, long nx, long ny,
                               double pixel_arcsec, double crota2, std::uint64_t seed);

// The grid coordinates of every unit step of the frame's four edges (SIP
// applied), through libwcs.
std::vector<std::array<double, 2>> edge_points_on_grid(const FrameDescription& frame,
                                                       const Grid& grid);

// The rows of the first five (integer) columns of a TARN table, and the
// column names; `text_column` >= 0 also collects that column's texts.
struct Rows {
  std::vector<std::string> columns;
  std::vector<std::array<int, 5>> values;
  std::vector<std::string> texts;
  Keywords keywords;
};
Rows read_rows(const std::string& path, int text_column = -1);

}  // namespace placement
