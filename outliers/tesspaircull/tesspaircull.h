// tesspaircull: turns tesscull's deviation images into dual-outlier images.
// At every pixel of the grid reference frame (GRF) it counts the images
// that carry a detection (a positive value) and those with data; where too
// few share a detection (a cosmic-ray hit is seen by one frame, a source by
// many) the detections are negated. Records and named steps of its run
// chain on the pipeline-module kit; readers, tiling and header copy from
// outliers/common.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "outliers/common/geom_input.h"
#include "outliers/common/tile_overlap.h"
#include "support/common/wcstools.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"
#include "support/output/output_batch.h"

constexpr int kTesspaircullName = 256;
constexpr double kTesspaircullVersion = 2.8;

constexpr int kTpFnCopyHdr = 0x10;
constexpr int kTpFnCompute = 0x11;
constexpr int kTpFnReadData = 0x14;
constexpr int kTpFnOutput = 0x1F;
constexpr int kTpMsgWriteData = 0x02;
constexpr int kTpMsgOutOfBounds = 0x1D;

struct TesspaircullParams {
  char prefix[kTesspaircullName];  // PREFIX, -o
  int output_names;                // OUTPUT_FNAMES_LIST given
  double max_outl_frac;            // MAX_OUTL_FRAC, -mf; NaN: off
  int max_outl_image;              // MAX_OUTL_IMAGE, -mi; <= 0: off
  float tile_xsiz, tile_ysiz;      // TILE_XSIZ, TILE_YSIZ [px]
  TileSet tiles;
};

struct TesspaircullFiles {
  char namelist[kTesspaircullName];
  char grf_in[kTesspaircullName];
  char geom_in[kTesspaircullName];
  char out_list[kTesspaircullName];
};

struct TesspaircullImages {
  std::vector<GeomFrame> images;
  std::vector<std::string> outputs;  // the -l list, one per image
};

// The overlap pass: per tile, the images it overlaps with their ranges.
struct TesspaircullOverlap {
  int image = 0;
  TileImageOverlap range;
};
using TesspaircullTileOverlaps = std::vector<std::vector<TesspaircullOverlap>>;

// The bits of a float: the held images and the thinning compare and flip
// elements bit for bit.
inline std::uint32_t tesspaircull_bits(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// An image while it is held, negated in place where the thinning finds a
// dual outlier (each element belongs to one GRF pixel, and every GRF pixel
// is counted once, before its detections are negated). Deviation images
// are zero almost everywhere, so an image is normally held sparse: only
// its elements that are not +0.0 (bit for bit), per row in column order;
// one with many such elements is held whole.
struct TesspaircullHeld {
  bool sparse = false;
  std::vector<float> values;           // whole: nx * ny; sparse: the kept elements
  std::vector<int> cols;               // sparse: the kept elements' columns
  std::vector<std::size_t> row_begin;  // sparse: ny + 1 offsets into values and cols
  int negated = 0;
};

// tesspaircull_hold: holds the nx x ny image *pixels (sparse or whole, in
// which case *pixels is swapped with held's buffer).
void tesspaircull_hold(std::vector<float>* pixels, int nx, int ny, TesspaircullHeld* held);

// tesspaircull_unfold: the held image's nx x ny pixels, bit for bit: the
// held buffer itself when whole, else unfolded into *zeros, a buffer of
// +0.0 (resized when its size differs) that tesspaircull_fold_back clears
// again after use.
const std::vector<float>& tesspaircull_unfold(const TesspaircullHeld& held, int nx, int ny,
                                              std::vector<float>* zeros);
void tesspaircull_fold_back(const TesspaircullHeld& held, int nx, std::vector<float>* zeros);

const ModuleSpec& tesspaircull_spec();
ModuleParams tesspaircull_param_rows();
int tesspaircull_main(int argc, char** argv);

void tesspaircull_init_const(TesspaircullFiles* files, TesspaircullImages* images,
                             TesspaircullParams* params, ModuleStatus* status);
void tesspaircull_parse_namelist(int argc, char** argv, TesspaircullParams* params,
                                 TesspaircullFiles* files, ModuleStatus* status);
void tesspaircull_parse_args(int argc, char** argv, TesspaircullParams* params,
                             TesspaircullFiles* files, ModuleStatus* status);
void tesspaircull_usage();
skyweave::WcsPtr tesspaircull_grf_read(TesspaircullFiles* files, ModuleStatus* status);
void tesspaircull_read_geom(TesspaircullFiles* files, TesspaircullImages* images,
                            ModuleStatus* status);
void tesspaircull_get_flist(TesspaircullFiles* files, TesspaircullImages* images,
                            ModuleStatus* status);
void tesspaircull_tile_geom(TesspaircullParams* params, ModuleStatus* status,
                            const WorldCoor* grf);
void tesspaircull_compute_results(TesspaircullParams* params, TesspaircullImages* images,
                                  ModuleStatus* status);
void tesspaircull_error_handler(ModuleStatus* status);
void tesspaircull_exit(TesspaircullImages* images, TesspaircullParams* params,
                       ModuleStatus* status, skyweave::WcsPtr* grf);

// tesspaircull_thin_tile: the thinning of tile t over the held images
// (held[j] non-null for every image the tile overlaps). False with
// 0x11001D when a range points outside an image.
bool tesspaircull_thin_tile(const TesspaircullParams* params, const std::vector<GeomFrame>& images,
                            const std::vector<TesspaircullOverlap>& overlaps,
                            std::vector<TesspaircullHeld*>& held, ModuleStatus* status);

// tesspaircull_read_data: all pixels of an image. Failure 0x140012.
bool tesspaircull_read_data(std::vector<float>* pixels, const std::string& name,
                            ModuleStatus* status, long count);

// tesspaircull_output_name: the dual-outlier image's name of image j (no "!").
std::string tesspaircull_output_name(const TesspaircullParams* params,
                                     const TesspaircullImages* images, int j);

// tesspaircull_output: writes one dual-outlier image through the output-file
// writer into the run's batch, which puts it under its name when published.
bool tesspaircull_output(const std::vector<float>& pixels, int negated,
                         const TesspaircullParams* params,
                         const std::string& input, const std::string& output,
                         skyweave::OutputBatch* batch, ModuleStatus* status);

void tesspaircull_decode_fcnname(int code, char* text, std::size_t size = kTesspaircullName);
void tesspaircull_decode_message(int code, char* text, std::size_t size = kTesspaircullName);
