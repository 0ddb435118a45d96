// The files a co-addition run writes besides its pixels, in the formats
// that the joining modules and the point-source fitter read: the tile
// table (the tiles written, with size, offset and file name), the tile map
// (for every tile, the frames that touch it) and the tile file names.
#pragma once

#include <string>
#include <vector>

#include "support/module/module_kit.h"

// tile_file_name: PREFIX + "_Tile_" + the tile number (from 1, at least
// three digits with leading zeros) + suffix + ".fits"; suffix "_Image",
// "_Cov", ... or "" for a writer without products.
std::string tile_file_name(const std::string& prefix, int tile_number, const std::string& suffix);

// tile_grf_lines: every line of the GRF table that begins with a backslash,
// whole and in file order, each with its line end.
//   Result: true; false with status->code = (function << 16) | 0x11 and
//   "Error in opening GRF Input Table File %s\n" when it cannot be read.
bool tile_grf_lines(const char* grf_in, int function, std::string* lines, ModuleStatus* status);

// One written tile: its number from 1, size and offset in the GRF [px],
// and its image file's path.
struct TileTableRow {
  int tile_number = 0;
  int nx = 0, ny = 0, x_offset = 0, y_offset = 0;
  std::string path;
};

// write_tiltbl_hdr: the tile table's header: the GRF lines, "\char
// OUTPUT_DIR = %s\n" when output_dir is not empty, "\int NumTiles = %d\n"
// and the two column rows: 116 characters, bars at 0, 8, 15, 22, 32, 42
// and 115 (71 name characters), the name column widened for a longer name.
std::string write_tiltbl_hdr(const std::string& grf_lines, const std::string& output_dir,
                             int num_tiles, std::size_t longest_name);

// tile_table_text: the header and one row per tile written, in order; the
// filename cell is the path after its last '/' or '\'.
std::string tile_table_text(const std::string& grf_lines, const std::string& output_dir,
                            int num_tiles, const std::vector<TileTableRow>& rows);

// tile_map_header: "<banner> Version %2.1f\n", "CreationDateTime = " with
// the local time in the 24-character calendar form and its newline,
// "GRF_file = %s\n" and "Tile#,#Images,Image_indices\n".
std::string tile_map_header(const char* banner, double version, const char* grf_in);

// tile_map_line: "%d,%d" with the tile number and the count of frames,
// then ",<n>" for each frame number (from 1), then "\n"; a tile without
// frames reads "<tile>,0,0".
std::string tile_map_line(int tile_number, const std::vector<int>& frame_numbers);
