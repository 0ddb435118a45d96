// tesscull: outlier detection over the stacks of regridded frames. At every
// pixel of the grid reference frame (GRF) it takes a robust centre and
// spread of the values of all frames that cover it and writes, per frame, a
// deviation image: (value - centre) / spread at the frame's outliers, 0 at
// values within the thresholds, NaN where nothing was judged. Records and
// named steps of its run chain; the chain comes from the pipeline-module
// kit (support/module), the readers, tiling, header copy and stack
// statistics from the library of the outlier and co-addition modules
// (outliers/common).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "outliers/common/frame_window.h"
#include "outliers/common/geom_input.h"
#include "outliers/common/header_groups.h"
#include "outliers/common/mosaic_grf.h"
#include "support/geometry/tile_geom.h"
#include "support/module/module_kit.h"
#include "support/output/output_batch.h"
#include "support/output/output_file.h"

constexpr int kTesscullName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTesscullVersion = 4.2;

// Function and message codes of tesscull's own steps.
constexpr int kTcFnCompute = 0x11;
constexpr int kTcFnReadData = 0x14;
constexpr int kTcFnCopyHdr = 0x1D;
constexpr int kTcFnOutput = 0x1F;
constexpr int kTcMsgWriteData = 0x02;
constexpr int kTcMsgKeyword = 0x07;
constexpr int kTcMsgParams = 0x19;

// Parameter record; defaults set by tesscull_init_const.
struct TesscullParams {
  char prefix[kTesscullName];  // PREFIX, -o
  std::string prefix_base;     // PREFIX after its last '/' or '\'
  std::string prefix_dir;      // PREFIX up to and including it, or ""
  int output_names;            // OUTPUT_FNAMES_LIST given
  int qa;                      // QA_FILENAME given
  int median_coadd;            // MEDIAN_COADD, -mc
  int abs_min_coadd;           // ABS_MIN_COADD, -minc
  int box_section;             // an argument is "-box"
  int namelist_flag;           // an argument is "-n"
  int box_outlier;             // BOX_OUTLIER, -box
  int box_x, box_y;            // BOX_X, BOX_Y [px]
  int box_median_bias;         // BOX_MEDIAN_BIAS
  double cd[4];                // CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]
  int thresh_option;           // THRESH_OPTION, -thr
  double bottom_threshold;     // BOTTOM_THRESHOLD, -sb [spreads]
  double top_threshold;        // TOP_THRESHOLD, -st [spreads]
  int min_pix_num;             // MIN_PIX_NUM, -m
  float tile_xsiz, tile_ysiz;  // TILE_XSIZ, TILE_YSIZ, -tx, -ty [px]
  TileSet tiles;               // set by the tiling step
  FrameWindowBounds overlap;   // the current frame's part of the current tile
  std::vector<char> written;   // per frame: its deviation image exists
  // Per frame: its deviation image under its temporary name, from the first
  // tile the frame overlaps until the last (tesscull_finish_output).
  std::vector<skyweave::OutputFile> outputs;
};

// File-name record: every name empty by default.
struct TesscullFiles {
  char namelist[kTesscullName];  // -n
  char grf_in[kTesscullName];    // GRF_IN, -f
  char geom_in[kTesscullName];   // GEOM_IN, -g
  char qa_file[kTesscullName];   // QA_FILENAME, -qa
  char tile_tbl[kTesscullName];  // TILE_TBL, -to
  char tile_img[kTesscullName];  // TILE_IMG, -ti
  char unc_in[kTesscullName];    // UNC_FNAMES_IN, -u
  char out_list[kTesscullName];  // OUTPUT_FNAMES_LIST, -l
};

// Frame lists: the frames in geometry order, their uncertainty images and
// output names (entry k of each belongs to frame k).
struct TesscullFrames {
  std::vector<GeomFrame> frames;
  std::vector<std::string> uncs, outputs;
};

// The names the core hands to the readers and writers.
struct TesscullWorkNames {
  std::string frame, unc, output;
};

// One frame's part of the current tile: its values, uncertainties and
// deviations (row-major over params->overlap), and where it lies in the
// tile's indices.
struct TesscullPart {
  std::vector<float> values, uncs, deviations;
  int tile_col0 = 0, tile_col1 = -1, tile_row0 = 0, tile_row1 = -1;
  FrameWindowBounds frame_window;
};

const ModuleSpec& tesscull_spec();
ModuleParams tesscull_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tesscull_main(int argc, char** argv);

// The named steps, in calling order.
void tesscull_init_const(TesscullFiles* files, TesscullFrames* frames, TesscullWorkNames* names,
                         TesscullParams* params, ModuleStatus* status);
void tesscull_parse_namelist(int argc, char** argv, TesscullParams* params, TesscullFiles* files,
                             ModuleStatus* status);
void tesscull_parse_args(int argc, char** argv, TesscullParams* params, TesscullFiles* files,
                         ModuleStatus* status);
void tesscull_usage();
skyweave::WcsPtr tesscull_grf_read(TesscullParams* params, TesscullFiles* files,
                                   ModuleStatus* status);
void tesscull_read_geom(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                        ModuleStatus* status);
void tesscull_get_flist(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                        ModuleStatus* status);
void tesscull_tile_geom(TesscullParams* params, ModuleStatus* status, const WorldCoor* grf);
void tesscull_compute_results(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                              TesscullWorkNames* names, ModuleStatus* status, const WorldCoor* grf);
void tesscull_error_handler(ModuleStatus* status);
void tesscull_exit(TesscullFrames* frames, TesscullParams* params, ModuleStatus* status,
                   skyweave::WcsPtr* grf);

// tesscull_read_data: the current overlap (params->overlap) of frame k and,
// with an uncertainty name, of its uncertainty image, by subset reads; the
// deviation part all NaN. Failures: 0x140071, 0x140012.
bool tesscull_read_data(TesscullPart* part, const TesscullWorkNames* names,
                        const TesscullParams* params, ModuleStatus* status, int k);

// tesscull_output_name: the deviation image's name of frame k (no "!").
std::string tesscull_output_name(const TesscullParams* params, const TesscullFrames* frames, int k);

// tesscull_output: writes frame k's deviation part into its deviation image:
// the first time the image is made whole (all NaN, header, cards) under a
// temporary name of the output-file writer (params->outputs[k]); later
// tiles write only their window into it and update NOUTLIER to the running
// count. The image reaches its name through tesscull_finish_output.
bool tesscull_output(int noutlier, int k, TesscullParams* params, const TesscullWorkNames* names,
                     ModuleStatus* status, const TesscullPart& part, const GeomFrame& frame);

// tesscull_finish_output: frame k's deviation image is complete (no later
// tile overlaps the frame): handed to `batch`, which puts it under its name.
//   Result: true; false with status->code 0x1F0002 when it cannot be.
bool tesscull_finish_output(int k, TesscullParams* params, skyweave::OutputBatch* batch,
                            ModuleStatus* status);

// tesscull_copy_plan: the header copy of a regridded frame into an output.
HeaderCopyPlan tesscull_copy_plan(const TesscullParams* params);

// tesscull_coadd_results: the co-addition modes' work step (median or
// absolute-minimum co-addition of the stack at every pixel): the co-added
// and uncertainty tiles, the lists of tile images and uncertainty tiles,
// the tile table and the tile map.
void tesscull_coadd_results(TesscullParams* params, TesscullFiles* files, TesscullFrames* frames,
                            TesscullWorkNames* names, ModuleStatus* status, const WorldCoor* grf);

// tesscull_coadd_output: the image tile (and, with write_unc, the
// uncertainty tile) of tile t, each under the header of names->frame,
// written beside its name and renamed when complete.
//   Result: true; false with status->code set (0x1F0011 the header source
//   will not open or a tile cannot be created, 0x1F0007 a keyword, 0x1F0002
//   the pixels, or the header copy's 0x1Dxxxx).
bool tesscull_coadd_output(const TesscullParams* params, const TesscullWorkNames* names,
                           ModuleStatus* status, const WorldCoor* grf, int t, bool write_unc,
                           const std::vector<float>& image, const std::vector<float>& unc,
                           const std::string& image_name, const std::string& unc_name);

// tesscull_write_qa: "MaxOutlierImage %d\n", "AveOutlierImage %d\n".
bool tesscull_write_qa(const char* path, int max_count, int average, ModuleStatus* status);

void tesscull_decode_fcnname(int code, char* text, std::size_t size = kTesscullName);
void tesscull_decode_message(int code, char* text, std::size_t size = kTesscullName);
