// The tile lists of the signal-to-noise estimate: a noise tile list
// (NoiseFilenameList) and the list of their coverage tiles
// (TileCovList_Filename), one tile a line: a tile number, a blank and the
// FITS file name (the rest of the line, leading blanks ignored). Each tile
// carries OFFSET_X and OFFSET_Y, the GRF column and row of its first pixel.
#pragma once

#include <string>
#include <vector>

#include "starfit/snr_box.h"

namespace starfit {

// One line of a tile list as read: the tile, and whether both offsets
// were found.
struct ListedTile {
  NoisePlane plane;
  bool has_offsets = false;
};

// Every tile of the list named by `list_d` (level 0), in line order, into
// `tiles`. A missing offset is reported with -v ("key is not found", with
// the keyword). False when the list, or one of its tiles, cannot be opened
// or read. `list_name` (when given) receives the list's file name.
bool read_tile_list(char const** list_d, std::vector<ListedTile>* tiles, std::string* list_name);

// The noise tiles that can place a source: those with both offsets.
std::vector<NoisePlane> usable_noise_tiles(std::vector<ListedTile>& listed);

// Gives each noise tile its coverage tile's values when the coverage list
// matches the noise list line by line (the same line count, and tile k of
// the same size and offsets as noise tile k). Otherwise prints why the
// coverage list is not used and leaves every tile without coverage.
// Returns whether coverage was given.
bool attach_coverage(const char* coverage_list_name, std::vector<ListedTile>& coverage,
                     const std::vector<ListedTile>& noise, std::vector<NoisePlane>* tiles);

}  // namespace starfit
