// Tile images as the co-addition modules write them, for the joining
// modules' tests: a tile's header on the grid (the grid's description with
// CRPIX less the offset), OFFSET_X, OFFSET_Y and PRODTYPE cards, and any
// pixel type.
#pragma once

#include <string>
#include <vector>

#include "synth/fits_frames.h"

namespace skyweave::synth {

struct TileImage {
  int x_offset = 0, y_offset = 0;  // 0-based GRF pixel of the tile's first pixel
  long nx = 0, ny = 0;
  long nz = 0;  // 0: two axes; 1 or more: a cube of nz planes (NAXIS3)
  int bitpix = -32;
  std::string prodtype = "IMAGE";         // empty: no PRODTYPE card
  bool offset_x = true, offset_y = true;  // write the OFFSET_X, OFFSET_Y cards
  std::vector<std::string> extra_cards;
  std::vector<double> values;  // nx * ny (* nz), converted to bitpix by the FITS library
};

// Writes the tile to `path` (replacing any file). Throws std::runtime_error
// on a CFITSIO error, std::invalid_argument when values do not fill it.
void write_tile_image(const std::string& path, const FrameDescription& grid, const TileImage& tile);

}  // namespace skyweave::synth
