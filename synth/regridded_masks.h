// Regridded 16-bit bit masks on the grid reference frame (GRF), as the
// mask regridding module writes them (the regridded frame's header with
// BITPIX 16, TWRPOFFX and TWRPOFFY), for the mask co-addition tests and
// benchmarks: masks placed by hand, and a seeded dithered set.
//
// Pixel conventions: as regridded_frames.h (values row-major, element
// j * nx + i; frame pixel (i, j) is GRF pixel (i + x_offset, j + y_offset)).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "synth/regridded_frames.h"

namespace skyweave::synth {

// The header of a regridded mask: regridded_frame with BITPIX 16.
FrameDescription regridded_mask(const FrameDescription& grid, int x_offset, int y_offset, long nx,
                                long ny);

// One mask placed on the grid, its values as stored (signed 16-bit: a value
// with bit 15 set is negative).
struct PlacedMask {
  int x_offset = 0, y_offset = 0;
  long nx = 0, ny = 0;
  std::vector<std::int16_t> values;  // nx * ny
  std::vector<std::string> extra_cards;
};

// Writes the masks into `dir` (which must exist) as mask_<k>.fits (k from
// 1, through write_mask), the geometry table geom.tbl (OUTPUT_DIR dir +
// "/"), the list masks.lst (mask_list; the masks in `frames`, names with dir) and the GRF table
// grf.tbl. The returned set's `frames` are the masks.
RegriddedSet write_placed_masks(const std::string& dir, const FrameDescription& grid,
                                const std::vector<PlacedMask>& masks);

// A seeded dithered set of square masks over a square grid.
struct MaskSetSpec {
  long grid = 2048;  // NAXIS1 = NAXIS2 of the GRF
  long frame = 512;  // every mask frame x frame
  int frames = 160;  // depth about frames * frame^2 / grid^2
  int bits = 4;      // bits 0 .. bits - 1 seeded, each with bit_rate
  double bit_rate = 0.2;
  double zero_rate = 0.2;    // a pixel holds 0
  double bit15_rate = 0.02;  // a pixel has bit 15 set too
  std::uint64_t seed = 5;
};

// The masks of `spec`: offsets uniform inside the grid; a pixel is 0 with
// zero_rate, else bit `bits` (never seeded otherwise, so the value is
// positive) with each of bits 0 .. bits - 1 at bit_rate, and bit 15 at
// bit15_rate.
std::vector<PlacedMask> seeded_masks(const MaskSetSpec& spec);

// cached_mask_set: the set of `spec` written by write_placed_masks in a
// folder kept between runs, $TMPDIR/skyweave-masks-<grid>-<frame>-<frames>-
// <bits>-<seed>, written (in a folder beside it, then renamed) only when it
// is not there yet.
RegriddedSet cached_mask_set(const MaskSetSpec& spec);

}  // namespace skyweave::synth
