// tessdepth: coverage tiles of the regridded frames of one geometry input.
// For every tile of the grid reference frame (GRF) it counts, pixel by
// pixel, the frames that hold a value that is not a NaN there, and writes a
// coverage image for every tile with at least one valid value, the tile
// table and a plain list of the tiles (no tile map). Records and the named
// steps of its run chain; the chain comes from the pipeline-module kit
// (support/module), the readers, tiling and tile formats from the library
// the outlier and co-addition modules share (outliers/common).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "coadd/common/pipeline_extras.h"
#include "outliers/common/geom_input.h"
#include "support/common/wcstools.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"

constexpr int kTessdepthName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTessdepthVersion = 2.8;

// Function and message codes of tessdepth's own steps.
constexpr int kTdFnHeaderCopy = 0x0B;
constexpr int kTdFnCompute = 0x11;
constexpr int kTdFnReadData = 0x14;
constexpr int kTdFnOutput = 0x1F;
constexpr int kTdMsgWriteData = 0x02;

// Parameter record; defaults set by tessdepth_init_const.
struct TessdepthParams {
  char prefix[kTessdepthName];  // PREFIX, -o
  int pipeline_extras;          // -p
  double cd[4];                 // CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]
  float tilemax_x, tilemax_y;   // TILEMAX_X, TILEMAX_Y, -tx, -ty [px]
  TileSet tiles;                // set by the tiling step
  PipelineExtras extras;        // with -p, set by the geometry step
};

// File-name record: every name empty by default.
struct TessdepthFiles {
  char namelist[kTessdepthName];  // -n
  char grf_in[kTessdepthName];    // GRF_IN, -f
  char geom_in[kTessdepthName];   // GEOM_IN, -g
  char tile_tbl[kTessdepthName];  // TILE_TBL, -to
};

// The frames in geometry order (names, sizes, offsets).
struct TessdepthFrames {
  std::vector<GeomFrame> frames;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tessdepth_spec();
ModuleParams tessdepth_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessdepth_main(int argc, char** argv);

// The named steps, in calling order.
void tessdepth_init_const(TessdepthFiles* files, TessdepthFrames* frames, TessdepthParams* params,
                          ModuleStatus* status);
void tessdepth_parse_namelist(int argc, char** argv, TessdepthParams* params, TessdepthFiles* files,
                              ModuleStatus* status);
void tessdepth_parse_args(int argc, char** argv, TessdepthParams* params, TessdepthFiles* files,
                          ModuleStatus* status);
void tessdepth_usage();
skyweave::WcsPtr tessdepth_grf_read(TessdepthParams* params, TessdepthFiles* files,
                                    ModuleStatus* status);
void tessdepth_read_geom(TessdepthParams* params, TessdepthFiles* files, TessdepthFrames* frames,
                         ModuleStatus* status);
void tessdepth_tile_geom(TessdepthParams* params, ModuleStatus* status, const WorldCoor* grf);
void tessdepth_compute_results(TessdepthParams* params, TessdepthFiles* files,
                               TessdepthFrames* frames, ModuleStatus* status, const WorldCoor* grf);
void tessdepth_error_handler(ModuleStatus* status);
void tessdepth_exit(TessdepthFrames* frames, TessdepthParams* params, ModuleStatus* status,
                    skyweave::WcsPtr* grf);

// Write the name of a function or message code into text (size bytes).
void tessdepth_decode_fcnname(int code, char* text, std::size_t size = kTessdepthName);
void tessdepth_decode_message(int code, char* text, std::size_t size = kTessdepthName);

// The coverage statistics of one tile: least, greatest and median of its
// nonzero values (MEDCOV the mean of the two middle ones for an even
// count); found is false when every value is 0.
struct DepthStats {
  float min = 0.0f, max = 0.0f, median = 0.0f;
  bool found = false;
};
DepthStats tessdepth_coverage_stats(const std::vector<float>& coverage);

// One tile to write: its index from 0, the header source, the counts.
struct DepthTile {
  int index = 0;
  const GeomFrame* header_source = nullptr;
  std::vector<float> coverage;
  DepthStats stats;
};

// tessdepth_output: the coverage image `name` of one tile, written beside
// its name and renamed when complete.
//   Result: true; false with status->code set (0x1F0011 the header source
//   will not open or the file cannot be created, 0x1F0007 a keyword cannot
//   be written, 0x1F0002 the pixels cannot be written, or the header copy's
//   0x0Bxxxx); no partial file is left.
bool tessdepth_output(const std::string& name, const TessdepthParams* params, ModuleStatus* status,
                      const WorldCoor* grf, const DepthTile& tile);
