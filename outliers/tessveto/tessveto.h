// tessveto: the last module of the outlier chain. For every frame it writes
// a rejection mask whose bits say why a frame pixel must not be used: a
// radiation hit flagged in the frame's own mask, or an outlier of the maps
// made on the grid reference frame, projected back onto the frame. Records
// and named steps of its run chain on the pipeline-module kit.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/module/module_kit.h"

constexpr int kTessvetoName = 256;  // file-name buffers: 255 characters + NUL
constexpr double kTessvetoVersion = 4.7;
constexpr int kTessvetoMaxBit = 15;  // the rejection mask is built in 16 bits

// Parameter record; defaults set by tessveto_init_const.
struct TessvetoParams {
  char prefix[kTessvetoName];  // PREFIX, -o
  int redefine_pointing;       // REDEFINE_POINTING, -r
  int dual_given;              // DD_OUTLIER_FNAMES_IN given
  int coverage_given;          // COVERAGE_FNAME_IN given
  int single_coverage;         // the coverage name is one coverage map
  int refine_outlier;          // REFINE_OUTLIER, -ro
  int outlier_given;           // OUTLIER_FNAMES_IN given
  int box_given;               // BOX_OUTLIER_FNAMES_IN given
  int mask_rh_bit_given;       // MASK_RH_BIT or -bm read
  int rm_thresh_given;         // RM_THRESH or -t read
  int refine_thresh_given;     // REFINE_OUTLIER_THRESH or -rt read
  int mask_rh_bit;             // MASK_RH_BIT, -bm
  int out_rh_bit, out_mo_bit, out_du_bit, out_box_bit;  // -br, -bo, -db, -bb
  double rm_thresh;                            // RM_THRESH, -t
  double coverage_thresh;                      // COVTHRSH, fixed
  double bottom_threshold, top_threshold;      // -tb, -tt
  double box_bottom_threshold, box_top_threshold;  // -btb, -btt
  double refine_thresh;                        // REFINE_OUTLIER_THRESH, -rt
  double min_coverage, max_coverage, box_min_coverage;  // -cl, -ch, -bc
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
// tessveto_compute_results: the back-projection of the outliers into
// rejection masks is not built yet; a run that passes its set-up stops here
// with COMPUTE_RESULTS / INCRT_PARAMS rather than end as a success that
// wrote no mask.
void tessveto_compute_results(ModuleStatus* status);
void tessveto_error_handler(ModuleStatus* status);
void tessveto_exit(TessvetoLists* lists, ModuleStatus* status);
void tessveto_usage();

void tessveto_decode_fcnname(int code, char* text, std::size_t size = kTessvetoName);
void tessveto_decode_message(int code, char* text, std::size_t size = kTessvetoName);
