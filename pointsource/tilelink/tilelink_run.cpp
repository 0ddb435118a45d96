// tilelink's road: set-up, the image list, then the map.
#include <ctime>

#include "pixcore/file.h"
#include "pixcore/namelist.h"
#include "pixcore/status.h"
#include "pixcore/table_input.h"
#include "pointsource/tilelink/tilelink.h"

namespace tilelink {

// The image list is parsed and opened here because ComputeResults takes an open file, while the
// detection table is handed over straight after the namelist set-up, with no call on it in
// between.
int tilelink_main(int argc, char** argv) {
  std::clock();
  pixcore::TableInputList table(kDetectList, pixcore::kRequired);
  pixcore::File image_list(kImageList, pixcore::kRequired);
  pixcore::NameList namelist;
  namelist.SetUp(argc, argv, "TLKPROC", "TILELINK", "Create Detection-Tile-BCD association file",
                 "TLK", 3.2, kLog, kAncillary);
  image_list.Parse();
  image_list.Open("r");
  ComputeResults(table, image_list);
  pixcore::object::Stat.Exit();
  return 0;
}

}  // namespace tilelink
