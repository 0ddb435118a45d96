// tessjoinflag: joins the mask tiles of one mask co-addition (16-bit
// single-plane masks or 8-bit cubes of one plane per bit, given as a tile
// table or a list of tile files) into one mask of the whole grid reference
// frame (GRF). A later tile overwrites an earlier one where they overlap;
// masks are never combined bitwise. Records and the named steps of its run
// chain; the chain comes from the pipeline-module kit (support/module),
// the GRF step, the tile input and the joining modules' shared pieces from
// outliers/common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outliers/common/geom_input.h"
#include "outliers/common/mosaic_grf.h"
#include "support/module/module_kit.h"

constexpr int kTessjoinflagName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTessjoinflagVersion = 1.8;

// Function and message codes of tessjoinflag's own steps.
constexpr int kTjfFnCompute = 0x11;
constexpr int kTjfFnReadData = 0x14;
constexpr int kTjfFnOutput = 0x1F;
constexpr int kTjfMsgKeyword = 0x07;
constexpr int kTjfMsgOpen = 0x11;
constexpr int kTjfMsgRead = 0x12;
constexpr int kTjfMsgHeaderCopy = 0x15;
constexpr int kTjfMsgKeywordRead = 0x16;
constexpr int kTjfMsgBitpix = 0x1B;
constexpr int kTjfMsgDims = 0x1C;
constexpr int kTjfMsgWriteData = 0x1E;

// Module record; all zero at start.
struct TessjoinflagParams {
  int bitpix;  // BITPIX of the tile input (the last tile's header read)
};

// File-name record: every name empty by default.
struct TessjoinflagFiles {
  char namelist[kTessjoinflagName];   // -n
  char grf_in[kTessjoinflagName];     // GRF_IN, -f
  char geom_in[kTessjoinflagName];    // GEOM_IN, -g
  char image_out[kTessjoinflagName];  // IMAGE_OUT_FITS, -o
};

// The tiles in list order (names, sizes, offsets).
struct TessjoinflagTiles {
  std::vector<GeomFrame> tiles;
};

// One tile as read: its BITPIX, axes (naxis3 1 for two axes) and pixels.
struct MaskTile {
  int bitpix = 0;
  long naxis1 = 0, naxis2 = 0, naxis3 = 1;
  std::vector<std::uint8_t> bytes;    // 8-bit: naxis1 * naxis2 * naxis3, plane after plane
  std::vector<std::int16_t> values;   // 16-bit: naxis1 * naxis2
};

// The joined mask: shaped by the first tile (its BITPIX and plane count).
struct MaskMosaic {
  bool made = false;
  int bitpix = 0;
  long nx = 0, ny = 0;
  long planes = 1;
  std::vector<std::vector<std::uint8_t>> byte_planes;  // 8-bit: planes of nx * ny
  std::vector<std::int16_t> values;                   // 16-bit: nx * ny
};

// The template tile (the last one read) and the output name ("!" + name).
struct TessjoinflagNames {
  std::string template_tile;
  std::string output;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tessjoinflag_spec();
ModuleParams tessjoinflag_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessjoinflag_main(int argc, char** argv);

// The named steps, in calling order.
void tessjoinflag_init_const(TessjoinflagFiles* files, TessjoinflagParams* params,
                             TessjoinflagTiles* tiles, TessjoinflagNames* names,
                             ModuleStatus* status);
void tessjoinflag_parse_namelist(int argc, char** argv, TessjoinflagParams* params,
                                 TessjoinflagFiles* files, ModuleStatus* status);
void tessjoinflag_parse_args(int argc, char** argv, TessjoinflagParams* params,
                             TessjoinflagFiles* files, ModuleStatus* status);
void tessjoinflag_usage();
skyweave::WcsPtr tessjoinflag_grf_read(TessjoinflagFiles* files, ModuleStatus* status);
void tessjoinflag_read_geom(TessjoinflagParams* params, TessjoinflagFiles* files,
                            TessjoinflagTiles* tiles, ModuleStatus* status);
void tessjoinflag_compute_results(TessjoinflagParams* params, TessjoinflagFiles* files,
                                  TessjoinflagTiles* tiles, TessjoinflagNames* names,
                                  ModuleStatus* status, const WorldCoor* grf);
void tessjoinflag_error_handler(ModuleStatus* status);
void tessjoinflag_exit(TessjoinflagTiles* tiles, ModuleStatus* status, skyweave::WcsPtr* grf);

// tessjoinflag_read_data: tile `path` whole: BITPIX (8 or 16), NAXIS1 to
// NAXIS3 and its pixels (8-bit: every plane; 16-bit: the first plane).
//   Result: true; false with status->code set: 0x140016 BITPIX or an axis
//   cannot be read, 0x14001B a BITPIX other than 8 or 16, 0x140071 no
//   memory ("Error in allocating memory for image %s read\n"), 0x140012
//   the tile cannot be opened, read or closed.
bool tessjoinflag_read_data(MaskTile* tile, const std::string& path, ModuleStatus* status);

// tessjoinflag_output: the mask file, its header from the template tile
// corrected to the GRF, written under a temporary name and renamed when
// complete.
void tessjoinflag_output(const TessjoinflagNames* names, ModuleStatus* status,
                         const WorldCoor* grf, const MaskMosaic& mosaic);

// Write the name of a function or message code into text (size bytes).
void tessjoinflag_decode_fcnname(int code, char* text, std::size_t size = kTessjoinflagName);
void tessjoinflag_decode_message(int code, char* text, std::size_t size = kTessjoinflagName);
