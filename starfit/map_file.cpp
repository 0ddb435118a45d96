#include "starfit/map_file.h"

#include <cstring>

#include "pixcore/status.h"
#include "starfit/status_codes.h"

namespace starfit {

MapFile::MapFile() : object(), File() {}

MapFile::MapFile(char const** descriptor, short level)
    : object(descriptor, level), File(descriptor, level) {}

MapFile::MapFile(char const** descriptor, int /*ignored*/, short level)
    : object(descriptor, level), File(descriptor, level) {}

void MapFile::Read() {
  if (!HasName() || !Opened()) return;
  const int lines = NumberLines();
  Rewind();
  char line[kMaxLineLength + 1];
  for (int i = 1; i <= lines; ++i) {
    line[0] = '\0';
    ReadLine(line);
    char* hash = std::strchr(line, '#');
    if (hash != nullptr) *hash = '\0';
    const int kind = std::strcmp(line, "Detection") == 0 ? kDetectionMap
                     : std::strcmp(line, "Tile") == 0    ? kTileMap
                                                         : kUnknown;
    if (kind != kUnknown) {
      map_kind = kind;
      header_lines = i;
      return;
    }
  }
  Stat.PrintErrorMessage(this, "unknown format of the map file", code::kMapFormat);
}

}  // namespace starfit
