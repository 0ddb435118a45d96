// starfit's work: the set-up of the fitting and the loop over the
// detections. Built so far: the frame counts, the two loop parameters, the
// PRF table and the frame geometry; the fitting engine, the frame caches
// and the loop are not built yet.
#pragma once

#include "pixcore/file.h"
#include "pixcore/masks.h"
#include "pixcore/table_input.h"
#include "starfit/map_file.h"
#include "starfit/point_source_table.h"
#include "starfit/process.h"

namespace starfit {

void ComputeResults(pixcore::TableInputList& detections, MyTableOutputList& table,
                    pixcore::File& image_list, pixcore::File& sigma_list, MapFile& tile_map,
                    MapFile& detection_map, pixcore::InputMask& pmask, Process& process);

}  // namespace starfit
