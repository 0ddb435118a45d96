// tesssumflag: co-adds the 16-bit bit masks of the regridded frames of one
// geometry input into mask tiles of the grid reference frame (GRF): per
// tile a byte cube with one plane per selected bit (how many frames, or
// what percentage of them, carry the bit) and/or a 16-bit mask whose bits
// are set where enough frames carry them; for the run the tile table, the
// tile map and the tiles lists. Records and the named steps of its run
// chain; the chain comes from the pipeline-module kit (support/module), the
// readers, tiling and tile formats from the library it shares with the
// other co-addition and outlier modules (outliers/common).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outliers/common/frame_window.h"
#include "outliers/common/geom_input.h"
#include "outliers/common/mosaic_grf.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"

constexpr int kTesssumflagName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTesssumflagVersion = 2.7;

// Function and message codes of tesssumflag's own steps.
constexpr int kTfFnHeaderCopy = 0x08;
constexpr int kTfFnCompute = 0x11;
constexpr int kTfFnReadData = 0x14;
constexpr int kTfFnOutput = 0x1F;
constexpr int kTfMsgKeyword = 0x07;
constexpr int kTfMsgOpen = 0x11;
constexpr int kTfMsgRead = 0x12;
constexpr int kTfMsgWriteData = 0x1E;

// Parameter record; defaults set by tesssumflag_init_const.
struct TesssumflagParams {
  char prefix[kTesssumflagName];               // PREFIX, -o
  char single_plane_prefix[kTesssumflagName];  // SINGLE_PLANE_PREFIX, -sp (any "-s...")
  int single_plane;     // single-plane output on (the prefix was given)
  int multi_plane;      // MULTI_PLANE, -mp
  int fraction;         // -fr: fraction encoding of the planes
  int use_bit_pattern;  // USE_BIT_PATTERN, -b; used as a 16-bit value
  int min_number;       // MIN_NUMBER, -mn
  float min_fraction;   // MIN_FRACTION, -mf
  float tilemax_x, tilemax_y;  // TILEMAX_X, TILEMAX_Y, -tx, -ty [px]
  double cd[4];         // the GRF's CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]
  TileSet tiles;        // set by the tiling step
  std::vector<int> plane_bits;  // bit number of each plane (the working step)
};

// File-name record: every name empty by default.
struct TesssumflagFiles {
  char namelist[kTesssumflagName];  // -n
  char grf_in[kTesssumflagName];    // GRF_IN, -f
  char geom_in[kTesssumflagName];   // GEOM_IN, -g
  char tile_tbl[kTesssumflagName];  // TILE_TBL, -to
  char tile_img[kTesssumflagName];  // TILE_IMG, -ti
};

// The regridded masks in geometry order (names, sizes, offsets).
struct TesssumflagFrames {
  std::vector<GeomFrame> frames;
};

// The names of the tile being written: the header source (the first frame
// of the list), the first output (multi-plane, else single-plane) and the
// single-plane output; no leading "!" (the writer replaces a file whole).
struct TesssumflagNames {
  std::string source, first, single;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tesssumflag_spec();
ModuleParams tesssumflag_param_rows();

// The 16-bit pattern of USE_BIT_PATTERN.
inline std::int16_t tesssumflag_pattern(const TesssumflagParams& p) {
  return static_cast<std::int16_t>(p.use_bit_pattern);
}

// Runs the whole chain; returns the process exit status (0 or 64).
int tesssumflag_main(int argc, char** argv);

// The named steps, in calling order.
void tesssumflag_init_const(TesssumflagFiles* files, TesssumflagFrames* frames,
                            TesssumflagParams* params, ModuleStatus* status);
void tesssumflag_parse_namelist(int argc, char** argv, TesssumflagParams* params,
                                TesssumflagFiles* files, ModuleStatus* status);
void tesssumflag_parse_args(int argc, char** argv, TesssumflagParams* params,
                            TesssumflagFiles* files, ModuleStatus* status);
void tesssumflag_usage();
skyweave::WcsPtr tesssumflag_grf_read(TesssumflagParams* params, TesssumflagFiles* files,
                                      ModuleStatus* status);
void tesssumflag_read_geom(TesssumflagParams* params, TesssumflagFiles* files,
                           TesssumflagFrames* frames, ModuleStatus* status);
void tesssumflag_tile_geom(TesssumflagParams* params, ModuleStatus* status, const WorldCoor* grf);
void tesssumflag_compute_results(TesssumflagParams* params, TesssumflagFiles* files,
                                 TesssumflagFrames* frames, TesssumflagNames* names,
                                 ModuleStatus* status, const WorldCoor* grf);
void tesssumflag_error_handler(ModuleStatus* status);
void tesssumflag_exit(TesssumflagFrames* frames, TesssumflagParams* params, ModuleStatus* status,
                      skyweave::WcsPtr* grf);

// tesssumflag_read_data: the window of one regridded mask as signed 16-bit
// values (a subset read), row by row, into *window.
//   Result: true; false with status->code set: 0x140012 the mask cannot be
//   opened, read or closed; 0x110071 no memory for the window ("Error in
//   allocating memory for input Images \n").
bool tesssumflag_read_data(std::vector<std::int16_t>* window, const std::string& path,
                           const FrameWindowBounds& bounds, ModuleStatus* status);

// Write the name of a function or message code into text (size bytes).
void tesssumflag_decode_fcnname(int code, char* text, std::size_t size = kTesssumflagName);
void tesssumflag_decode_message(int code, char* text, std::size_t size = kTesssumflagName);
