// tessback: the second pass of the outlier road. It repairs the regridded
// frames that the regridding module wrote, only where rejected input pixels
// landed, instead of regridding every frame again. Records and the named
// steps of its run chain; the chain, the names and the decode tables come
// from the pipeline-module kit (support/module).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/module/module_kit.h"

constexpr int kTessbackName = 256;    // name slots: 255 characters + NUL
constexpr int kTessbackSuffix = 80;   // coverage suffix: 79 characters + NUL

// Function codes of tessback's set-up steps beyond the kit's own.
constexpr int kTbFnGeom = 0x09;       // the geometry table (no row in the table)
constexpr int kTbMsgTableRead = 0x1F;
constexpr int kTbMsgMissingColumn = 0x1E;

// File-name record: every slot empty by default.
struct TessbackFiles {
  char namelist[kTessbackName];     // -n
  char images[kTessbackName];       // IMAGE_FNAMES_IN, -id
  char regridded[kTessbackName];    // INT_IMAGE_FNAMES_IN, -ii: a list or a geometry table
  char coverages[kTessbackName];    // COVG_MAPS_FNAMES_IN, -ci
  char uncs[kTessbackName];         // IMAGE_UNC_FNAMES_IN, -ud
  char regridded_uncs[kTessbackName];  // INT_IMAGE_UNC_FNAMES_IN, -ui
  char gain[kTessbackName];         // GAIN_CORR_IMAGE_IN, -g
  char output_list[kTessbackName];  // LIST_FNAMES_OUT, -l
  char bmask[kTessbackName];        // BMASK_FNAMES, -b
  char dmask[kTessbackName];        // DMASK_FNAMES, -d
  char pmask[kTessbackName];        // PMASK_FNAMES, -p: one image or a list
  char rmask[kTessbackName];        // RMASK_FNAMES, -ri
};

// Option record; the per-frame fields are set by the frame loop.
struct TessbackOptions {
  char prefix[kTessbackName];             // IMAGE_OUT_PRE, -o
  char cov_suffix[kTessbackSuffix];       // COVG_OUT_SUFFIX, -co
  int method = 1;                         // interpolation method of the regridded frame
  int use_unc = 0;                        // both uncertainty lists given
  int refined = 0;                        // REFINED of the regridded frame
  int rmask_given = 0;                    // RMASK_FATAL or -rm given
  int max_bad = 0;                        // MAXBADPX of the regridded frame
  int gain_given = 0;                     // a gain image is named
  double alpha = -0.5;                    // ALPHA of the regridded frame
  int bmask_fatal = 0, dmask_fatal = 0, pmask_fatal = 0, rmask_fatal = 0;
  float drizzle_factor = 0.0f;            // DRIZ_FAC of the regridded frame
  std::vector<short> bmask, dmask, pmask, rmask;  // mask values of the input frame
  short single_pmask = 0;                 // PMASK_FNAMES names one image
  short bmask_present = 0, dmask_present = 0, pmask_present = 0, rmask_present = 0;
  std::vector<double> gain;               // gain values
  int frame_index = -1;                   // frame in work; -1 while the gain image is read
  int regridded_nx = 0, regridded_ny = 0;
  int offset_x = 0, offset_y = 0;         // TWRPOFFX, TWRPOFFY
};

// List record: the number of input frames and one array of names per list;
// an array that was not read is empty. A regridded frame that the geometry
// table gives no row is an empty name, which the frame loop passes over.
struct TessbackLists {
  int count = 0;
  std::vector<std::string> images, regridded, uncs, regridded_uncs, coverages;
  std::vector<std::string> bmasks, dmasks, pmasks, rmasks;
};

// Frame record: the names of the frame in work and its sizes.
struct TessbackFrame {
  char image[kTessbackName], regridded[kTessbackName];
  char unc[kTessbackName], regridded_unc[kTessbackName], coverage[kTessbackName];
  char gain[kTessbackName];
  char output[kTessbackName], output_unc[kTessbackName], output_cov[kTessbackName];
  char bmask[kTessbackName], dmask[kTessbackName], pmask[kTessbackName], rmask[kTessbackName];
  int naxes[3];
  int gain_naxes[3];
};

// The module's kit record (names, version, section, code tables, rows).
const ModuleSpec& tessback_spec();
ModuleParams tessback_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tessback_main(int argc, char** argv);

// The named steps, in calling order.
void tessback_init_const(TessbackFiles* files, TessbackLists* lists, TessbackFrame* frame,
                         TessbackOptions* opts, ModuleStatus* status);
void tessback_parse_namelist(int argc, char** argv, TessbackOptions* opts, TessbackFiles* files,
                             ModuleStatus* status);
void tessback_parse_args(int argc, char** argv, TessbackOptions* opts, TessbackFiles* files,
                         ModuleStatus* status);
void tessback_usage();
void tessback_get_flist(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                        TessbackFrame* frame, ModuleStatus* status);
void tessback_read_geom(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                        ModuleStatus* status);
void tessback_compute_results(TessbackOptions* opts, TessbackFiles* files, TessbackLists* lists,
                              TessbackFrame* frame, ModuleStatus* status);
void tessback_error_handler(ModuleStatus* status);
void tessback_exit(TessbackLists* lists, TessbackOptions* opts, ModuleStatus* status);

// Write the name of a function or message code into text (size bytes).
void tessback_decode_fcnname(int code, char* text, std::size_t size = kTessbackName);
void tessback_decode_message(int code, char* text, std::size_t size = kTessbackName);
