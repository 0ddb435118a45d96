// The signal-to-noise step after starfit's loop over the detections: the
// inputs of the estimate, the detector centre of the PRF's noise figures
// from the first frame, which coverage inputs are present, and the choice
// between the single noise image and the noise tiles.
#pragma once

#include "pixcore/file.h"
#include "starfit/common/prf_table.h"
#include "starfit/point_source_table.h"
#include "starfit/process.h"
#include "starfit/twoplane_transformation.h"

namespace starfit {

// Fills the table's SNR column (when a noise image or tile list is given).
//   table       the point-source table with every row recorded
//   image_list  the image list; its first frame gives the detector centre
//               (its sizes halved), which the tiled estimate's PRF figures use
//   prf         the run's PRF table
//   geometry    the frame geometry, for the frame-to-GRF pixel ratios
//   process     the run parameters (the fitting-area sizes are read against it)
// The single noise image (NoiseFilename, with CoverageMap_Filename when that
// opens) is tried first; when it cannot be opened, the noise tile list
// (NoiseFilenameList, with TileCovList_Filename when that opens). A first
// frame that cannot be allocated ends the run (code::kInputMemory).
void EstimateSignalToNoise(MyTableOutputList& table, pixcore::File& image_list, PRF_ARRAY& prf,
                           const TwoPlane_Transformation& geometry, Process& process);

}  // namespace starfit
