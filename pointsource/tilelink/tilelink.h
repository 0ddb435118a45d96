// tilelink: the detection map, which frames of an image list hold each
// detection of a table of GRF positions.
#pragma once

#include <string>
#include "pixcore/error_codes.h"

namespace pixcore {
class File;
class TableInputList;
class ToolUsage;
}  // namespace pixcore

namespace starfit {
class BufferFile;
}

namespace tilelink {

class TwoPlane_Transformation;

namespace code {
// mandatory columns missing
inline constexpr int kColumns = pixcore::fn::MASK_OVERLAY | pixcore::msg::VALUE_MISSING;
// User_Input below 0
inline constexpr int kNegativeUser =
    pixcore::fn::PARAMETER_PARSE | pixcore::msg::VALUE_OUT_OF_RANGE;
}  // namespace code

// Parameter descriptors {namelist key, option, FITS keyword}.
extern char const* kImageList[];
extern char const* kDetectList[];
extern char const* kMapName[];
extern char const* kGrf[];
extern char const* kUserInput[];
extern char const* kEdge[];
extern char const* kRefined[];
extern char const* kLog[];
extern char const* kAncillary[];

// The command-line table: the usage text and the options tilelink knows.
const pixcore::ToolUsage& usage_table();

// The layout of the detection table: 0 a detection list (srcid, tileid,
// x, y), positive a user list (x and y, or Global_X and Global_Y). Set by
// the frame transformer's constructor.
extern int USER_INPUT;
// The table's columns (HaveColumn's numbers, -1 absent; 0 before the
// table is read).
extern int x_column;
extern int y_column;
extern int tile_id_column;
extern int src_id_column;

// Finds the columns of the table's layout and loads them: 0, or the
// reported "mandatory" code.
int ReadDetectionColumns(pixcore::TableInputList& table);

// Appends the map row of one detection at the GRF position (x, y):
// "detection,tile," then the number of frames among the first n that hold
// it and their 1-based numbers in increasing order. `frames` is the row's
// growing buffer (kept between calls), so a row of any length is written
// whole.
void AppendMapRow(TwoPlane_Transformation& transform, int n, int detection, int tile, double x,
                  double y, starfit::BufferFile& map, std::string& frames);

// Builds the map of every detection of `table` over the frames of
// `image_list` (open) and writes it.
void ComputeResults(pixcore::TableInputList& table, pixcore::File& image_list);

int tilelink_main(int argc, char** argv);

}  // namespace tilelink
