// Fuzz target of starfit's tile and detection maps: any bytes as a map file.
// Its column-header line is found, every data line's numbers and frame
// numbers are read, and the frame numbers handed back must lie within the
// image count the caller gave.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/classlib_fuzz.h"
#include "fuzz/fuzz_files.h"
#include "pixcore/list_element.h"
#include "starfit/map_file.h"

namespace {

using skyweave::fuzz::require;

constexpr int kImageCount = 40;
constexpr int kMaxLinesRead = 64;

void read_line(starfit::MapFile& map, int line) {
  int tile = 0, detection = 0, count = 0;
  if (map.GetNumbers(line, &tile, &detection, &count) != 0) return;
  std::vector<int> frames(kImageCount, -1);
  const int stored = map.GetImageNumbers(line, frames.data(), kImageCount);
  require(stored <= kImageCount, "more frames stored than room given");
  for (int k = 0; k < stored; ++k) {
    require(frames[k] >= 0 && frames[k] < kImageCount, "a frame number outside the image list");
  }
  map.LocateLine(line, map.map_kind == starfit::MapFile::kTileMap ? tile : detection);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  skyweave::fuzz::start_classlib_input();
  char const* descriptor[] = {"Map_Filename", "map", "FUZMAP"};
  starfit::MapFile map(descriptor, pixcore::kOptionalQuiet);
  map.filename->have_value = 1;
  const std::string path = skyweave::fuzz::write_scratch("detections.map", data, size);
  path.copy(map.filename->value, sizeof map.filename->value - 1);
  map.filename->value[std::min(path.size(), sizeof map.filename->value - 1)] = '\0';
  if (map.Open("r") != 0) return 0;
  map.image_count = kImageCount;
  map.Read();
  if (map.map_kind == starfit::MapFile::kUnknown) return 0;
  int most = 0;
  map.FindMaxNImages(&most);
  const int lines = map.NumberUsefulLines();
  for (int line = 0; line < lines && line < kMaxLinesRead; ++line) read_line(map, line);
  map.CheckAllLines();
  map.Close();
  return 0;
}
