// The parts of tesssum's work step that read frames and write tiles.
#pragma once

#include <map>
#include <vector>

#include "coadd/tesssum/tesssum.h"
#include "coadd/tesssum/tesssum_kernel.h"
#include "outliers/common/frame_window.h"

// One frame's windows over the tile being built (reused from frame to frame).
struct TesssumFrameData {
  std::vector<float> values, uncs, covs;
  bool has_unc = false, has_cov = false;
};

// tesssum_read_data: the window of the frame named in names->frame and,
// when names->unc / names->cov are not empty, of its uncertainty and
// coverage images. `frame` gives the size the coverage image must have.
//   Result: true; false with status->code set:
//     0x140012  the frame cannot be opened or read, an uncertainty or
//               coverage image cannot be read ("Error reading input data
//               from FITS file %s\n")
//     0x140011  an uncertainty or coverage image cannot be opened
//     0x14001C  a coverage image of another size than its frame
bool tesssum_read_data(TesssumFrameData* data, const TesssumTileNames* names,
                       const GeomFrame& frame, const FrameWindowBounds& window,
                       ModuleStatus* status);

// The windows of the frames over the tiles of one row of tiles. A frame is
// read as whole rows (its rows within the row of tiles), so each read is
// one contiguous piece of the file; a frame that reaches past the current
// tile to the right is kept until the row's last tile it touches, so no row
// of a file is read twice (rows come off the disk whole, whatever columns a
// window takes).
class TesssumRowWindows {
 public:
  // window: the frame's values over overlap `o` of tile k into *out (row
  // stride and pointers), reading what is not kept yet.
  //   Result: false with status->code set when a read fails.
  bool window(const TileSet& tiles, int k, int j, const GeomFrame& frame,
              const TileImageOverlap& o, const TesssumTileNames* names, ModuleStatus* status,
              CoaddWindow* out);
  // end_tile: forgets the frames that reach no further tile of the row.
  void end_tile(const TileSet& tiles, int k, const std::vector<GeomFrame>& frames);

 private:
  struct Kept {
    FrameWindowBounds bounds;
    TesssumFrameData data;
  };
  std::map<int, Kept> kept_;
  Kept single_;
  int row_ = -1;
};

// What the tile writer needs besides the sums.
struct TesssumTileJob {
  int tile_index = 0;       // from 0
  const GeomFrame* first_frame = nullptr;  // header source of image and coverage tiles
  std::string unc_source;   // header source of the uncertainty tiles ("": the first frame)
  CoverageStats stats;
};

// tesssum_output: the tile files of one tile, in the order image, coverage,
// exposure coverage, uncertainty, standard uncertainty, each written beside
// its name and renamed when complete.
//   Result: true; false with status->code set (0x1F0011 a source will not
//   open or a file cannot be created, 0x1F0015 the uncertainty source will
//   not close, 0x1F0007 a keyword cannot be written, 0x1F0002 the pixels
//   cannot be written, or the header copy's code); the failed file is
//   removed, the tile's completed files stay.
bool tesssum_output(const TesssumTileNames* names, TesssumParams* params, ModuleStatus* status,
                    const WorldCoor* grf, const TesssumTileJob& job, const CoaddTile& tile);
