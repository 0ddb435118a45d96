// starfit's work: the set-up of the fitting engine, the PRF table, the
// frame geometry, the frame caches and the side files, the loop over the
// detections, and what follows it (sky coordinates, the echo of the
// engine's parameters and the two side files).
#pragma once

#include "pixcore/file.h"
#include "pixcore/masks.h"
#include "pixcore/table_input.h"
#include "starfit/char_image.h"
#include "starfit/map_file.h"
#include "starfit/point_source_table.h"
#include "starfit/process.h"

namespace starfit {

void ComputeResults(pixcore::TableInputList& detections, MyTableOutputList& table,
                    pixcore::File& image_list, pixcore::File& sigma_list, MapFile& tile_map,
                    MapFile& detection_map, pixcore::InputMask& pmask, CharImage& bad_masks,
                    Process& process);

}  // namespace starfit
