// Tile table, tile map and tile names.
#include "outliers/common/tile_files.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>

#include "support/common/local_date.h"
#include "support/geometry/geom_table.h"
#include "support/module/module_naming.h"

namespace {

// Formats tile names, the tile table and the tile map as strings, leaving the writing of files to
// the caller; the one file touched here is the GRF table, read for its keyword lines. Those lines
// open the table header, and the longest file name is measured before the header is built, since
// it sets the column width.
constexpr std::size_t kTileNameSpan = 71;  // name characters of the tile table

}  // namespace

std::string tile_file_name(const std::string& prefix, int tile_number, const std::string& suffix) {
  char number[32];
  // The precision pads with zeros and never cuts: 7 gives 007, 1000 stays 1000.
  std::snprintf(number, sizeof number, "%3.3d", tile_number);
  return prefix + "_Tile_" + number + suffix + ".fits";
}

bool tile_grf_lines(const char* grf_in, int function, std::string* lines, ModuleStatus* status) {
  std::ifstream in(grf_in);
  if (!in) {
    std::printf("Error in opening GRF Input Table File %s\n", grf_in);
    status->code = module_code(function, kMsgFopenFailed);
    return false;
  }
  // Cleared only once the file is open, so a failed call leaves the caller's text as it was.
  lines->clear();
  std::string line;
  while (std::getline(in, line)) {
    // getline drops the line end, so it is put back, also after a last line that had none.
    if (!line.empty() && line[0] == '\\') *lines += line + "\n";
  }
  return true;
}

std::string write_tiltbl_hdr(const std::string& grf_lines, const std::string& output_dir,
                             int num_tiles, std::size_t longest_name) {
  const NameColumnPadding pad = name_column_padding(kTileNameSpan, longest_name);
  std::string text = grf_lines;
  if (!output_dir.empty()) text += "\\char OUTPUT_DIR = " + output_dir + "\n";
  text += "\\int NumTiles = " + std::to_string(num_tiles) + "\n";
  // 30 + 8 + 34 here and 32 + 4 + 36 in the type row both make 72, so the closing bars line up;
  // both rows must take the same padding.
  text += "|Tile_id|ImageX|ImageY| OffsetX | OffsetY |" + std::string(30 + pad.left, ' ') +
          "filename" + std::string(34 + pad.right, ' ') + "|\n";
  text += "| int   | int  |  int |   int   |    int  |" + std::string(32 + pad.left, ' ') + "char" +
          std::string(36 + pad.right, ' ') + "|\n";
  return text;
}

std::string tile_table_text(const std::string& grf_lines, const std::string& output_dir,
                            int num_tiles, const std::vector<TileTableRow>& rows) {
  std::size_t longest = 0;
  // Measured on the same file part that the row prints, so a long directory does not widen the
  // column.
  for (const TileTableRow& r : rows) longest = std::max(longest, module_file_part(r.path).size());
  std::string text = write_tiltbl_hdr(grf_lines, output_dir, num_tiles, longest);
  for (const TileTableRow& r : rows) {
    text += geometry_table_row(r.tile_number, r.nx, r.ny, r.x_offset, r.y_offset,
                               module_file_part(r.path));
  }
  return text;
}

std::string tile_map_header(const char* banner, double version, const char* grf_in) {
  char first[128];
  std::snprintf(first, sizeof first, "%s Version %2.1f\n", banner, version);
  std::string text = first;
  text += "CreationDateTime = " + skyweave::local_date_text() + "\n";
  text += std::string("GRF_file = ") + grf_in + "\n";
  text += "Tile#,#Images,Image_indices\n";
  return text;
}

std::string tile_map_line(int tile_number, const std::vector<int>& frame_numbers) {
  std::string line = std::to_string(tile_number) + "," + std::to_string(frame_numbers.size());
  // The 0 fills the index field; frame numbers start at 1, so it cannot be taken for a frame.
  if (frame_numbers.empty()) return line + ",0\n";
  for (int n : frame_numbers) line += "," + std::to_string(n);
  return line + "\n";
}
