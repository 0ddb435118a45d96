// starfit on the mosaic road: 150 stars on 8 dithered 256 x 256 TAN-SIP
// frames (BUNIT MJy/sr, uncertainty images), taken through refgrid,
// tesswarp, tesssum (image, uncertainty and coverage tiles, the tile table
// and tile map) and tessjoin (the noise and coverage mosaics); the
// detections (truth +- 0.3 px, one outside every frame, one 2-row blend)
// tied to the tile that holds them and sorted by tile; tilelink's map of
// them; and starfit runs over it all, one for each input mode.
//
// Coordinates: GRF positions are FITS pixel coordinates of refgrid's GRF.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "synth/starfit_field.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/run_program.h"

namespace starfit_road {

// One row of a point-source table, by column name.
struct Row {
  std::map<std::string, std::string> cells;
  double d(const std::string& name) const { return std::stod(cells.at(name)); }
  int i(const std::string& name) const { return std::stoi(cells.at(name)); }
};
std::vector<Row> read_rows(const std::string& path);

struct Road {
  skyweave::synth::TempDir dir;
  skyweave::synth::StarfitFieldSpec spec;
  skyweave::synth::StarfitField field;  // its GRF replaced by refgrid's
  std::vector<int> geometry_frames;     // 0-based field frame of each geometry row
  std::string images, sigmas;           // the frame lists in geometry-table order
  std::string tile_map, tile_table;     // tesssum's
  std::string noise_mosaic, coverage_mosaic, noise_tiles, coverage_tiles;
  std::string detections;                           // with tileid and the blend columns
  std::string detection_map;                        // tilelink's
  std::vector<skyweave::synth::DetectionRow> rows;  // the detections, table order
  int off_frame_srcid = 0;
  int blend_srcids[2] = {0, 0};
  std::vector<int> tile_frame_counts;  // frames on each tile's map line, by tile id - 1

  Road();
};

// The namelist items of a starfit run over the road in `input_type` mode,
// writing `out`.
skyweave::synth::NamelistItems starfit_items(const Road& road, const std::string& input_type,
                                             const std::string& out);

// Runs starfit in the road's folder with the items as namelist.
skyweave::testing::ProgramResult run_starfit(const Road& road,
                                             const skyweave::synth::NamelistItems& items,
                                             const std::string& name);

// The same run inside a child of this process, so that the FITS-open
// counter of the image classes can be read at its end: returns the run's
// status and sets *opens.
int run_starfit_counting_opens(const Road& road, const skyweave::synth::NamelistItems& items,
                               const std::string& name, long long* opens);

}  // namespace starfit_road
