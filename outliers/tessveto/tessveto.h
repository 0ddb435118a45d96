// tessveto: the last module of the outlier chain. For every frame it writes
// a rejection mask whose bits say why a frame pixel must not be used: a
// radiation hit flagged in the frame's own mask, or an outlier of the maps
// made on the grid reference frame, projected back onto the frame. Records
// and named steps of its run chain on the pipeline-module kit.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

namespace skyweave {
class OutputBatch;
}

constexpr int kTessvetoName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTessvetoVersion = 4.7;
constexpr int kTessvetoMaxBit = 15;  // the rejection mask is built in 16 bits

// Parameter record; defaults set by tessveto_init_const.
struct TessvetoParams {
  char prefix[kTessvetoName];                           // PREFIX, -o
  int redefine_pointing;                                // REDEFINE_POINTING, -r
  int dual_given;                                       // DD_OUTLIER_FNAMES_IN given
  int coverage_given;                                   // COVERAGE_FNAME_IN given
  int single_coverage;                                  // the coverage name is one coverage map
  int refine_outlier;                                   // REFINE_OUTLIER, -ro
  int outlier_given;                                    // OUTLIER_FNAMES_IN given
  int box_given;                                        // BOX_OUTLIER_FNAMES_IN given
  int mask_rh_bit_given;                                // MASK_RH_BIT or -bm read
  int rm_thresh_given;                                  // RM_THRESH or -t read
  int refine_thresh_given;                              // REFINE_OUTLIER_THRESH or -rt read
  int mask_rh_bit;                                      // MASK_RH_BIT, -bm
  int out_rh_bit, out_mo_bit, out_du_bit, out_box_bit;  // -br, -bo, -db, -bb
  double rm_thresh;                                     // RM_THRESH, -t
  double coverage_thresh;                               // COVTHRSH, fixed
  double bottom_threshold, top_threshold;               // -tb, -tt
  double box_bottom_threshold, box_top_threshold;       // -btb, -btt
  double refine_thresh;                                 // REFINE_OUTLIER_THRESH, -rt
  double min_coverage, max_coverage, box_min_coverage;  // -cl, -ch, -bc
  // Map stage markers of the current frame.
  int map_to_read;         // the current map is to be read
  int mask_read;           // the frame's mask is read
  int dual_stage;          // the dual-outlier stage runs
  int box_stage;           // the box stage runs
  int frame_nx, frame_ny;  // NAXIS1, NAXIS2 of the current frame
};

// List names; all empty by default.
struct TessvetoFiles {
  char namelist[kTessvetoName];  // -n
  char images[kTessvetoName];    // IMAGE_FNAMES_IN, -id
  char outliers[kTessvetoName];  // OUTLIER_FNAMES_IN, -io
  char masks[kTessvetoName];     // MASK_FNAMES, -im
  char coverage[kTessvetoName];  // COVERAGE_FNAME_IN, -cm
  char duals[kTessvetoName];     // DD_OUTLIER_FNAMES_IN, -dd
  char boxes[kTessvetoName];     // BOX_OUTLIER_FNAMES_IN, -ib
};

// The lists: entry k of every per-frame list belongs to frame k; the
// coverage names are one coverage map or any number of coverage tiles.
struct TessvetoLists {
  std::vector<std::string> frames, outliers, duals, boxes, masks, coverages;
};

// What the set-ups keep between stages and frames: the headers read for
// the current frame (by path; a frame's stages share its header and its
// dual-outlier map's), and the WCS of the last few distinct header texts
// (frame headers as the pointing update leaves them, map headers), so the
// stages of a frame make their frame's WCS once and maps on one grid share
// theirs.
struct TessvetoSetupCache {
  static constexpr std::size_t kWcsKept = 4;
  int frame = -1;                                             // frame of `headers`
  std::vector<std::pair<std::string, std::string>> headers;   // path, header text
  std::vector<std::pair<std::string, skyweave::WcsPtr>> wcs;  // header text, its WCS
};

// Frame work record: the files of the current frame and the current map's
// size and place on the grid reference frame.
struct TessvetoWork {
  std::string frame, map, mask, output, coverage;
  int map_nx = 0, map_ny = 0, map_nz = 0;  // current map NAXIS1..3 (NAXIS3 1 for two axes)
  int cov_nx = 0, cov_ny = 0;              // coverage map NAXIS1, NAXIS2
  int map_offset_x = 0, map_offset_y = 0;  // current map TWRPOFFX, TWRPOFFY
  TessvetoSetupCache setup;
};

// What is known of one coverage tile: its size and its offset on the grid
// reference frame, read at its first use and kept for the run.
struct CoverageTile {
  bool known = false;
  int nx = 0, ny = 0;
  int offset_x = 0, offset_y = 0;
};

// Coverage values: a coverage map of the whole grid (read once per run),
// or values on the current map's grid built from the coverage tiles.
struct TessvetoCoverage {
  std::vector<float> values;
  bool from_map = false;            // values hold the coverage map
  std::vector<CoverageTile> tiles;  // one per coverage tile, in list order
};

// Run counters of the stages, over all frames (statistics table).
struct TessvetoCounts {
  long radhit = 0, multiframe = 0, dual = 0, box = 0;
  long n_total = 0, refined_pixels = 0;
};

// Pointing flags of a map header: REFINED present with a nonzero value,
// REST_RA and REST_DEC present (with their values).
struct MapPointingFlags {
  int refined = 0, has_ra = 0, has_dec = 0;
  double rest_ra = 0.0, rest_dec = 0.0;
};

const ModuleSpec& tessveto_spec();
ModuleParams tessveto_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessveto_main(int argc, char** argv);

// The named steps, in calling order.
void tessveto_init_const(TessvetoParams* params, TessvetoFiles* files, TessvetoLists* lists,
                         ModuleStatus* status);
void tessveto_parse_namelist(int argc, char** argv, TessvetoParams* params, TessvetoFiles* files,
                             ModuleStatus* status);
void tessveto_parse_args(int argc, char** argv, TessvetoParams* params, TessvetoFiles* files,
                         ModuleStatus* status);
void tessveto_get_flist(TessvetoParams* params, const TessvetoFiles* files, TessvetoLists* lists,
                        ModuleStatus* status);
// tessveto_compute_results: the frame loop (set-up, reads, the radiation-
// hit stage, the deviation, dual-outlier and box stages, the rejection
// mask) and the statistics table.
void tessveto_compute_results(TessvetoParams* params, const TessvetoFiles* files,
                              const TessvetoLists* lists, TessvetoWork* work, ModuleStatus* status);
void tessveto_error_handler(ModuleStatus* status);
void tessveto_exit(TessvetoLists* lists, ModuleStatus* status);
void tessveto_usage();

// setup_planes: frame k's size into params; when a map stage is active,
// the current map's header (offsets, pointing flags, checked against the
// dual-outlier map's), the frame's pointing brought up to date and the
// transform from the map (plane 2) to the frame (plane 1) set up in *planes.
void setup_planes(TessvetoParams* params, ModuleStatus* status, const TessvetoFiles* files,
                  TessvetoWork* work, const TessvetoLists* lists, TwoPlaneRecord* planes, int k);

// tessveto_read_data: the current map (map-to-read marker) into *map, the
// frame's mask (once a frame) into *mask, a coverage map (once a run) into
// *coverage.
void tessveto_read_data(std::vector<double>* map, std::vector<short>* mask,
                        TessvetoCoverage* coverage, TessvetoWork* work, TessvetoParams* params,
                        ModuleStatus* status);

// tessveto_take_map: the current map taken from *held, which an earlier
// read of the same file this frame filled (refine mode reads the
// dual-outlier map for the deviation stage), instead of reading it again;
// the map's size and offsets in *work are that read's. Verbose lines as a
// read's. *held is left with the map's former values.
void tessveto_take_map(std::vector<double>* map, std::vector<double>* held,
                       const TessvetoWork* work, const ModuleStatus* status);

// get_covg_img: the coverage values under the current map, from the
// coverage tiles (0 where none reaches; a later tile wins). Only the tiles
// that overlap the map are opened, and only their overlapping rectangle is
// read.
void get_covg_img(const TessvetoLists* lists, const TessvetoWork* work,
                  const TessvetoParams* params, ModuleStatus* status, TessvetoCoverage* coverage);

// do_interp, do_dual_interp, do_box_interp: walk the current map (its size
// and offset in *work) row by row, select pixels by the stage's rule
// (deviation: nonzero values within the coverage limits, the refine test,
// the deviation thresholds; dual: negative values within the coverage
// limits; box: nonzero values within the box coverage limit and the box
// thresholds) and add each selected pixel's footprint on the frame, mapped
// through *planes, into *proj (frame_nx x frame_ny). do_interp also counts
// the refine test into *n_total and *refined_pixels. False, with status
// COMPUTE_RESULTS / COV MAP ARRAY OUT OF BOUND, when a coverage index lies
// outside the coverage values.
bool do_interp(long* n_total, long* refined_pixels, const TessvetoParams* params,
               ModuleStatus* status, const TessvetoWork* work, const TwoPlaneRecord* planes,
               const TessvetoCoverage& coverage, const std::vector<double>& deviation,
               const std::vector<double>& dual, std::vector<double>* proj);
bool do_dual_interp(const TessvetoParams* params, ModuleStatus* status, const TessvetoWork* work,
                    const TwoPlaneRecord* planes, const TessvetoCoverage& coverage,
                    const std::vector<double>& dual, std::vector<double>* proj);
bool do_box_interp(const TessvetoParams* params, ModuleStatus* status, const TessvetoWork* work,
                   const TwoPlaneRecord* planes, const TessvetoCoverage& coverage,
                   const std::vector<double>& box, std::vector<double>* proj);

// tessveto_output_name: the rejection mask's name of a frame (without the
// FITS library's "!"), from PREFIX's directory and base parts.
std::string tessveto_output_name(const std::string& frame, const char* prefix);

// tessveto_stat_name: the statistics table, PREFIX's directory + "Stat.tbl".
std::string tessveto_stat_name(const char* prefix);

// tessveto_output: writes rmask (the low 8 bits of each value) as the
// frame's rejection mask, under the frame's header with tessveto's cards;
// the complete mask is handed to `batch`, which publishes it.
void tessveto_output(const TessvetoWork* work, const TessvetoParams* params, ModuleStatus* status,
                     const std::vector<unsigned short>& rmask, skyweave::OutputBatch* batch);

// tessveto_write_stats: the statistics table's text.
void tessveto_write_stats(std::FILE* out, const TessvetoParams* params,
                          const TessvetoCounts& counts);

void tessveto_decode_fcnname(int code, char* text, std::size_t size = kTessvetoName);
void tessveto_decode_message(int code, char* text, std::size_t size = kTessvetoName);
