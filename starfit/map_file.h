// The maps that tell starfit which frames hold a detection: the tile map
// (the frames that touch each tile of the grid) and the detection map (the
// frames that contain each detection). Both are text files of
// comma-separated lines after a column-header line; frame numbers in them
// are 1-based positions in the image list.
#pragma once

#include "pixcore/file.h"

namespace starfit {

class MapFile : public pixcore::File {
 public:
  static constexpr int kUnknown = 0;
  static constexpr int kTileMap = 1;       // column header "Tile#..."
  static constexpr int kDetectionMap = 2;  // column header "Detection#..."

  int map_kind = kUnknown;
  int header_lines = 0;  // lines up to and including the column-header line

  MapFile();
  MapFile(char const** descriptor, short level);
  MapFile(char const** descriptor, int ignored, short level);

  // Finds the column-header line of the open map: the first line whose
  // text before its first "#" is exactly "Tile" or "Detection". The lines
  // before it (titles, dates, parameters) are skipped whatever they hold.
  // A map with no such line is reported ("unknown format of the map file")
  // and keeps kind 0; a map that is not named or not open reads nothing.
  void Read();
};

}  // namespace starfit
