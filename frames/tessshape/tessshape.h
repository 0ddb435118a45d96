// tessshape: prepares the layout of a mosaic. It reads the GRF table,
// widens the grid by a margin and changes its pixel size if asked, writes
// the grid used as a new GRF table, divides it into tiles and finds where
// every input frame falls on it. Records and the named steps of its run
// chain; the chain itself comes from the pipeline-module kit
// (support/module) and the geometry from support/geometry.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "support/geometry/frame_box.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"

constexpr int kTessshapeName = 256;    // file-name buffers: 255 characters + NUL
constexpr int kTessshapePrefix = 260;  // output prefix: 259 characters + NUL
constexpr double kTessshapeVersion = 2.5;

// The output tables: the prefix followed by these.
constexpr const char* kTessshapeGrfSuffix = "_grf.tbl";
constexpr const char* kTessshapeTileSuffix = "_Tile.tbl";
constexpr const char* kTessshapePlacementSuffix = "_Int_Img.tbl";

// Options record. Keys, options and defaults of the fields the namelist
// and command line set are their rows in tessshape_args.cpp.
struct TessshapeOptions {
  char prefix[kTessshapePrefix];  // prefix of the output tables
  int redefine_pointing;          // 1: redefine the pointing
  int margin;                     // added to the GRF's axes [px]
  float psize_1, psize_2;         // output pixel size [deg]; 0: the GRF's
  float ratio_1, ratio_2;         // GRF-to-output pixel size ratio
  float tilemax_x, tilemax_y;     // largest tile [px]; 0: the whole axis
  int unc_given, mask1_given, mask2_given;  // set by the list step
  TileSet tiles;                  // set by the tile step
  FrameBox box;                   // footprint of the current frame
};

// File-name record: every name empty by default (keys and options: the
// rows in tessshape_args.cpp).
struct TessshapeFiles {
  char namelist[kTessshapeName];    // the namelist file
  char grf_in[kTessshapeName];      // GRF table read
  char image_list[kTessshapeName];  // list of input frames
  char unc_list[kTessshapeName];    // their uncertainty images
  char mask1_list[kTessshapeName];  // two lists of masks
  char mask2_list[kTessshapeName];
  std::string tile_table;           // P_Tile.tbl, set by the work step
  std::string geom_table;           // P_Int_Img.tbl
};

// Input lists, filled by tessshape_get_flist.
struct TessshapeLists {
  int num_images = 0;
  std::vector<std::string> images, uncs, masks1, masks2;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tessshape_spec();
// Its parameter rows (tessshape_args.cpp).
ModuleParams tessshape_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessshape_main(int argc, char** argv);

// The named steps, in calling order.
void tessshape_init_const(TessshapeFiles* files, TessshapeLists* lists, TessshapeOptions* opts,
                          ModuleStatus* status);
void tessshape_parse_namelist(int argc, char** argv, TessshapeOptions* opts,
                              TessshapeFiles* files, ModuleStatus* status);
void tessshape_parse_args(int argc, char** argv, TessshapeOptions* opts, TessshapeFiles* files,
                          ModuleStatus* status);
void tessshape_usage();
void tessshape_get_flist(TessshapeOptions* opts, TessshapeFiles* files, TessshapeLists* lists,
                         ModuleStatus* status);
// tessshape_check_outputs: the step after the list step, before anything
// is written: every output name (the three tables, the output lists) must
// fit a 255-character name field, else the kit's naming check sets 0x200018.
void tessshape_check_outputs(const TessshapeOptions* opts, const TessshapeFiles* files,
                             ModuleStatus* status);
// Reads GRF_IN, applies margin and pixel size, makes *grf and writes P_grf.tbl.
void tessshape_grf_update(TessshapeOptions* opts, TessshapeFiles* files, ModuleStatus* status,
                          skyweave::WcsPtr* grf);
// Tiles, the tile table, the placement table and the output lists.
void tessshape_compute_results(TessshapeOptions* opts, TessshapeFiles* files,
                               TessshapeLists* lists, ModuleStatus* status, WorldCoor* grf);
void tessshape_error_handler(ModuleStatus* status);
void tessshape_exit(TessshapeLists* lists, TessshapeOptions* opts, ModuleStatus* status,
                    skyweave::WcsPtr* grf);

// Work-step helpers.
// tessshape_tile_geom: opts->tiles from the grid of grf and TILEMAX_X/Y.
void tessshape_tile_geom(TessshapeOptions* opts, ModuleStatus* status, const WorldCoor* grf);
// write_tbl_hdr: the header of P_Tile.tbl (kind 1, count = tiles) or of
// P_Int_Img.tbl (kind 2, count = frames in the image list), from the values
// of the GRF record. Result: false when the write failed.
bool write_tbl_hdr(std::FILE* f, int kind, int count, const WorldCoor* grf);
// tessshape_geom_trans: the footprint of one frame into opts->box. Result:
// 0, or the frame's code (0x13001C: no overlap; anything else a failure).
int tessshape_geom_trans(const char* image, TessshapeOptions* opts, const WorldCoor* grf,
                         int verbose);

// Write the name of a function or message code into text (size bytes).
void tessshape_decode_fcnname(int code, char* text, std::size_t size = kTessshapeName);
void tessshape_decode_message(int code, char* text, std::size_t size = kTessshapeName);
