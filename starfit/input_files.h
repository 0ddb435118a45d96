// Reading starfit's inputs before the fitting: the file-name parameters,
// the maps that the input type needs, the frame lists and the images that
// apply to every frame, and one frame with its uncertainty image.
#pragma once

#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "starfit/map_file.h"
#include "starfit/point_source_table.h"
#include "starfit/process.h"

namespace starfit {

// The file names of the point-source table, the image list, the sigma
// list, the tile map and the detection map, in this order; the PMask with
// its value; the gain correction image. A sigma list, PMask or gain image
// that is named becomes required, so that none is silently left out.
void Parse_Input(MyTableOutputList& table, pixcore::File& image_list, pixcore::File& sigma_list,
                 MapFile& tile_map, MapFile& detection_map, pixcore::InputMask& pmask);

// "tile_map": the tile map must open ("need tile map!!") and is read;
// "tile_link": the detection map is required. Every type: the detection
// map is opened ("need detection map!!", fatal only when required) and read.
void ReadInputMaps(MapFile& tile_map, MapFile& detection_map, Process& process);

// Opens the image list (its line count is the number of frames) and
// checks the N_Masks numbered mask lists and the sigma list against it;
// reads the PMask and the gain correction image.
void ReadInputFiles(pixcore::File& image_list, pixcore::File& sigma_list, pixcore::InputMask& pmask);

// One frame: its first plane (float), and its uncertainty image, or unit
// weights without a sigma list. Uncertainty pixels become -1 where the
// uncertainty is NaN, where the PMask rejects the pixel and where the
// frame is NaN. With a gain correction image, every frame pixel that is
// not NaN and whose gain g is above 0 is multiplied by sqrt(g).
void Read_Input(pixcore::FitsInputImage& frame, pixcore::SigmaMask& sigma,
                pixcore::InputMask& pmask, int sigma_list_open, int pmask_has_data);

// The Angular_Distance default of user mode, from the first frame's
// INSTRUME and CHNLNUM: KORU 2", MELK channel 1 6", channel 2 18"; 0 for
// any other instrument or channel, or a keyword that cannot be read.
double instrument_angular_distance(const char* instrument, int channel);
// In user mode without an Angular_Distance (a given 0 counts as none),
// sets ANGULAR_DIST from the first frame of the image list.
void ApplyInstrumentDefault(pixcore::File& image_list);

}  // namespace starfit
