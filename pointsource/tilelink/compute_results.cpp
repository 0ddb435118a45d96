// The detection map: the frames' geometry, the detection table, then one
// row per detection, written after the header lines and the echo.
#include <cstdio>
#include <string>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/tilelink/tilelink.h"
#include "pointsource/tilelink/twoplane_transformation.h"
#include "starfit/common/buffer_file.h"

namespace tilelink {

namespace {

using pixcore::object;

// Sets every frame of the list up, in list order.
void ReadFrames(TwoPlane_Transformation& transform, pixcore::File& image_list, int n) {
  char path[pixcore::File::kMaxLineLength + 1];
  for (int i = 1; i <= n; ++i) {
    path[0] = '\0';
    image_list.ReadListLine(path, i);
    transform.GetFitsHeader(path, i - 1);
  }
}

}  // namespace

void AppendMapRow(TwoPlane_Transformation& transform, int n, int detection, int tile, double x,
                  double y, starfit::BufferFile& map, std::string& frames) {
  char number[32];
  std::snprintf(number, sizeof number, "%d,%d,", detection, tile);
  map.Append(number);
  int count = 0;
  frames.clear();
  for (int k = 0; k < n; ++k) {
    if (!transform.AcceptImage(x, y, k)) continue;
    ++count;
    std::snprintf(number, sizeof number, ",%d", k + 1);
    frames += number;
  }
  std::snprintf(number, sizeof number, "%d", count);
  frames.insert(0, number);
  frames += '\n';
  map.Append(frames.c_str());
  if (object::Stat.debug) std::printf("\nusing %d images\n ", count);
}

void ComputeResults(pixcore::TableInputList& table, pixcore::File& image_list) {
  const int n = image_list.NumberLines();
  if (n == 0) {
    // A map of detections in no frame would pass for a finished run.
    object::Stat.PrintErrorMessage(
        &image_list, "no frame named in input file",
        static_cast<int>(pixcore::fn::FILE_ACCESS | pixcore::msg::READ_FAILED));
    return;
  }
  TwoPlane_Transformation transform(kEdge, kRefined, kUserInput, n);
  transform.Parse();
  transform.AddParameterToOutputList();
  transform.InitializeGRF(kGrf);
  ReadFrames(transform, image_list, n);
  std::printf("user input %d\n", USER_INPUT);

  table.Parse();
  table.Open("r");
  table.CountAndAllocate();
  if (ReadDetectionColumns(table) != 0) return;

  const int rows = table.getNumberRows();
  // Opened here, written only below: File writes the map under a temporary
  // name and renames it over its name when it is closed complete, so a run
  // that fails on the way leaves no map and an older one untouched.
  starfit::BufferFile map(kMapName, rows, pixcore::kRequired);
  map.Parse();
  map.Open("w");
  std::string frames;
  for (int r = 0; r < rows; ++r) {
    const int tile = tile_id_column < 0 ? 1 : table.iget(tile_id_column, r);
    const int detection = src_id_column < 0 ? r + 1 : table.iget(src_id_column, r);
    AppendMapRow(transform, n, detection, tile, table.fget(x_column, r), table.fget(y_column, r),
                 map, frames);
  }
  map.WriteGeneral();
  map.WriteParameterList();
  map.WriteBuffer();
}

}  // namespace tilelink
