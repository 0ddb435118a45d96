#include "starfit/detection_table.h"

#include "pixcore/status.h"
#include "starfit/run_state.h"
#include "starfit/status_codes.h"

namespace starfit {

int tile_column = -1;

void ReadInputTable(pixcore::TableInputList& detections, MyTableOutputList& /*table*/,
                    char const** /*grf*/) {
  detections.Parse();
  detections.Open("r");
  detections.CountAndAllocate();
  if (detections.getNumberRows() <= 0) {
    pixcore::object::Stat.PrintErrorMessage(&detections, "no detections in the detection table",
                                            code::kInputMissing);
    return;
  }
  tile_column = USER_INPUT > 0 ? -1 : detections.HaveColumn("tileid");
}

}  // namespace starfit
