// tesssum: weighted co-addition of the regridded frames of one geometry
// input into the tiles of the grid reference frame (GRF). For every tile
// that gets data it writes an image tile and a coverage tile and, on
// request, exposure-coverage, uncertainty and standard-uncertainty tiles;
// for the run the tile table, the tile map and the tiles list. Records and
// the named steps of its run chain; the chain comes from the pipeline-module
// kit (support/module), the readers, tiling and tile formats from the
// library it shares with the outlier modules (outliers/common).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "coadd/common/pipeline_extras.h"
#include "outliers/common/geom_input.h"
#include "outliers/common/mosaic_grf.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"

constexpr int kTesssumName = 256;    // file-name buffers: 255 characters + NUL
constexpr int kTesssumKeyword = 72;  // INTEG_TIME_KWD: 71 characters + NUL
constexpr double kTesssumVersion = 5.0;

// Function and message codes of tesssum's own steps.
constexpr int kTsFnHeaderCopy = 0x08;
constexpr int kTsFnCompute = 0x11;
constexpr int kTsFnReadData = 0x14;
constexpr int kTsFnOutput = 0x1F;
constexpr int kTsMsgWriteData = 0x02;
constexpr int kTsMsgCountDiffers = 0x09;

// Parameter record; defaults set by tesssum_init_const.
struct TesssumParams {
  char prefix[kTesssumName];             // PREFIX, -o
  std::string product_type;              // PRODTYPE of the tile file being written
  int pipeline_extras;                   // -p
  double cd[4];                          // CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]
  float mincov, maxcov, medcov;          // coverage statistics of the tile being written
  int use_unc;                           // USE_UNC, -uu
  int std_unc;                           // IMAGE_STD_UNC_FNAMES_OUT given
  int time_weight;                       // INTEG_TIME_KWD given, then: every frame holds it
  char integ_time_kwd[kTesssumKeyword];  // INTEG_TIME_KWD, -int_time (upper case)
  float tilemax_x, tilemax_y;            // TILEMAX_X, TILEMAX_Y, -tx, -ty [px]
  TileSet tiles;                         // set by the tiling step
  std::vector<float> integ_time;         // per frame [s]
  PipelineExtras extras;                 // with -p, set by the geometry step
};

// The rules of tesssum's pipeline extras: ZODY_EST optional, NOMWAVE and
// FILTWDTH made.
const PipelineExtrasRules& tesssum_extras_rules();

// File-name record: every name empty by default.
struct TesssumFiles {
  char namelist[kTesssumName];     // -n
  char grf_in[kTesssumName];       // GRF_IN, -f
  char geom_in[kTesssumName];      // GEOM_IN, -g
  char tile_tbl[kTesssumName];     // TILE_TBL, -to
  char tile_img[kTesssumName];     // TILE_IMG, -ti
  char unc_in[kTesssumName];       // IMAGE_UNC_FNAMES_IN, -u
  char cov_in[kTesssumName];       // IMAGE_COV_FNAMES_IN, -c
  char unc_out[kTesssumName];      // IMAGE_UNC_FNAMES_OUT, -tu
  char std_unc_out[kTesssumName];  // IMAGE_STD_UNC_FNAMES_OUT, -ts
};

// Frame list: the frames in geometry order (names, sizes, offsets) and the
// uncertainty and coverage names of the same positions.
struct TesssumFrames {
  std::vector<GeomFrame> frames;
  std::vector<std::string> uncs, covs;
};

// The names of the tile being built.
struct TesssumTileNames {
  std::string frame, unc, cov;                                // being read
  std::string image, unc_tile, std_tile, cov_tile, exp_tile;  // being written
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tesssum_spec();
ModuleParams tesssum_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tesssum_main(int argc, char** argv);

// The named steps, in calling order.
void tesssum_init_const(TesssumFiles* files, TesssumFrames* frames, TesssumTileNames* names,
                        TesssumParams* params, ModuleStatus* status);
void tesssum_parse_namelist(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                            ModuleStatus* status);
void tesssum_parse_args(int argc, char** argv, TesssumParams* params, TesssumFiles* files,
                        ModuleStatus* status);
void tesssum_usage();
void tesssum_get_flist(TesssumParams* params, TesssumFiles* files, TesssumFrames* frames,
                       TesssumTileNames* names, ModuleStatus* status);
skyweave::WcsPtr tesssum_grf_read(TesssumParams* params, TesssumFiles* files, ModuleStatus* status);
void tesssum_read_geom(TesssumParams* params, TesssumFiles* files, TesssumFrames* frames,
                       ModuleStatus* status);
void tesssum_tile_geom(TesssumParams* params, ModuleStatus* status, const WorldCoor* grf);
void tesssum_compute_results(TesssumParams* params, TesssumFiles* files, TesssumFrames* frames,
                             TesssumTileNames* names, ModuleStatus* status, const WorldCoor* grf);
void tesssum_error_handler(ModuleStatus* status);
void tesssum_exit(TesssumFrames* frames, TesssumParams* params, ModuleStatus* status,
                  skyweave::WcsPtr* grf);

// Write the name of a function or message code into text (size bytes).
void tesssum_decode_fcnname(int code, char* text, std::size_t size = kTesssumName);
void tesssum_decode_message(int code, char* text, std::size_t size = kTesssumName);
