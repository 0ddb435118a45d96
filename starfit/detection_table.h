// The detection table (or, in user mode, the user list) named by
// InDetectList: opened and counted here; its column discovery, the
// user-list sort and the per-detection reading are not built yet.
#pragma once

#include "pixcore/table_input.h"
#include "starfit/point_source_table.h"

namespace starfit {

// Index of the table's tileid column; -1 when absent and in user mode.
extern int tile_column;

// Reads the table's file name (required), opens the table and counts its
// rows (none: "no detections in the detection table"), and finds the
// tileid column. `grf` (GRF_Filename's descriptor) is not used.
void ReadInputTable(pixcore::TableInputList& detections, MyTableOutputList& table,
                    char const** grf);

}  // namespace starfit
