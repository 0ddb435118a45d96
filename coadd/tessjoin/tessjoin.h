// tessjoin: joins the tile images of one co-addition (image, coverage or
// uncertainty tiles, given as a tile table or a list of tile files) into
// one mosaic of the whole grid reference frame (GRF), with the coverage
// statistics when coverage tiles are joined or named. Records and the named
// steps of its run chain; the chain comes from the pipeline-module kit
// (support/module), the GRF step and the tile input from the library it
// shares with the other co-addition modules (outliers/common).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "outliers/common/geom_input.h"
#include "outliers/common/mosaic_grf.h"
#include "support/module/module_kit.h"

constexpr int kTessjoinName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTessjoinVersion = 2.5;

// Function and message codes of tessjoin's own steps.
constexpr int kTjFnCompute = 0x11;
constexpr int kTjFnReadData = 0x14;
constexpr int kTjFnOutput = 0x1F;
constexpr int kTjMsgKeyword = 0x07;
constexpr int kTjMsgOpen = 0x11;
constexpr int kTjMsgRead = 0x12;
constexpr int kTjMsgHeaderCopy = 0x15;
constexpr int kTjMsgWriteData = 0x1E;
constexpr int kTjMsgOutOfGrf = 0x1F;

// Module record; all zero at start.
struct TessjoinParams {
  int bitpix;                    // BITPIX of the first tile
  int coverage_list;             // COVG_IN named
  int coverage_tiles;            // the first tile's PRODTYPE holds "COVERAGE"
  float mincov, maxcov, medcov;  // coverage statistics of the mosaic
};

// File-name record: every name empty by default.
struct TessjoinFiles {
  char namelist[kTessjoinName];   // -n
  char grf_in[kTessjoinName];     // GRF_IN, -f
  char geom_in[kTessjoinName];    // GEOM_IN, -g
  char covg_in[kTessjoinName];    // COVG_IN, -c
  char image_out[kTessjoinName];  // IMAGE_OUT_FITS, -o
};

// The tiles in list order (names, sizes, offsets) and, when read, the
// coverage tile of each.
struct TessjoinTiles {
  std::vector<GeomFrame> tiles;
  std::vector<std::string> covs;
};

// The template tile (the last one read) and the output name ("!" + name).
struct TessjoinNames {
  std::string template_tile;
  std::string output;
};

// The joined mosaic: float mode holds `values` (NaN where no tile gives
// data), integer mode `sums` (sums of truncated values, 0 elsewhere).
struct TessjoinMosaic {
  bool float_mode = true;
  long nx = 0, ny = 0;
  std::vector<float> values;
  std::vector<std::int64_t> sums;
  bool unrepresentable = false;  // an integer-mode value beyond any output type
};

// The coverage statistics of a set of values.
struct CoverageStats {
  float min = 1e20f, max = -1e20f, median = 0.0f;
};

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tessjoin_spec();
ModuleParams tessjoin_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessjoin_main(int argc, char** argv);

// The named steps, in calling order.
void tessjoin_init_const(TessjoinFiles* files, TessjoinParams* params, TessjoinTiles* tiles,
                         TessjoinNames* names, ModuleStatus* status);
void tessjoin_parse_namelist(int argc, char** argv, TessjoinParams* params, TessjoinFiles* files,
                             ModuleStatus* status);
void tessjoin_parse_args(int argc, char** argv, TessjoinParams* params, TessjoinFiles* files,
                         ModuleStatus* status);
void tessjoin_usage();
skyweave::WcsPtr tessjoin_grf_read(TessjoinFiles* files, ModuleStatus* status);
void tessjoin_read_geom(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                        ModuleStatus* status);
void tessjoin_get_flist(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                        ModuleStatus* status);
void tessjoin_compute_results(TessjoinParams* params, TessjoinFiles* files, TessjoinTiles* tiles,
                              TessjoinNames* names, ModuleStatus* status, const WorldCoor* grf);
void tessjoin_error_handler(ModuleStatus* status);
void tessjoin_exit(TessjoinTiles* tiles, ModuleStatus* status, skyweave::WcsPtr* grf);

// tessjoin_read_data: the nx x ny pixels of the file's primary image (its
// first plane) as floats, NaN kept. Result: true; false with 0x140012
// (open, read or close failed, or the image is not nx x ny: a tile of
// another shape, transposed say, would be pasted row by row out of place)
// or 0x140071.
bool tessjoin_read_data(std::vector<float>* pixels, const std::string& path, int nx, int ny,
                        ModuleStatus* status);

// coverage_stats: least, greatest and median of the values that are
// neither 0 nor NaN (the buffer is reordered). With no such value: 1e20,
// -1e20 and 0.
CoverageStats coverage_stats(std::vector<float>* buffer);

// tessjoin_output: the mosaic file, its header from the template tile
// corrected to the GRF, written under a temporary name and renamed when
// complete.
void tessjoin_output(const TessjoinNames* names, const TessjoinParams* params, ModuleStatus* status,
                     const WorldCoor* grf, const TessjoinMosaic& mosaic);

// Write the name of a function or message code into text (size bytes).
void tessjoin_decode_fcnname(int code, char* text, std::size_t size = kTessjoinName);
void tessjoin_decode_message(int code, char* text, std::size_t size = kTessjoinName);
