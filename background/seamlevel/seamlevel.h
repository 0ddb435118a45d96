// seamlevel: one additive background offset per frame from all overlaps of
// the regridded frames, solved cluster by cluster of connected frames; the
// offset tables and the corrected frames. Records and the named steps of
// its run chain; the chain, the names and the decode tables come from the
// pipeline-module kit (support/module).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "background/seamlevel/seamlevel_overlap.h"
#include "support/module/module_kit.h"

constexpr int kSeamlvlName = 256;  // name slots: 255 characters + NUL

// Function and message codes of the work steps.
constexpr int kSlFnReadGeom = 0x05;
constexpr int kSlFnCompute = 0x11;
constexpr int kSlFnReadData = 0x14;
constexpr int kSlFnOutput = 0x1F;
constexpr int kSlMsgFitsOpen = 0x05;
constexpr int kSlMsgMissingKeyword = 0x06;
constexpr int kSlMsgBadFitsHdr = 0x15;
constexpr int kSlMsgBadKeywordRead = 0x16;
constexpr int kSlMsgUnmatchedDims = 0x1C;
constexpr int kSlMsgBadSolution = 0x1E;
constexpr int kSlMsgWriteData = 0x1F;

// Parameter record: options, switches, the per-image geometry and what the
// pair search finds.
struct SeamlvlParams {
  int use_unc = 0;        // an uncertainty list is named
  int table_flag = 0;     // TABLE_OUT given
  int outlier_flag = 0;   // some cluster screened its offsets for outliers
  int outlier_mark = 0;   // mark of the frame being written
  int cluster_count = 0;
  double offset = 0.0;        // offset of the frame being written
  double offset_error = 0.0;  // its error
  double weight = 0.0;        // WEIGHT: added to the diagonal; 0 anchors the last member
  int sparse = 0;             // USE_SPARSE_FOR_MANY_FILES, -e
  int skip_check = 0;         // SKIP_BAD_IMAGE_CHECK, -k
  int median = 0;             // USE_MEDIAN, -q
  int one_touch = 0;          // USE_ONE_TOUCH, -z (only with -q)
  int pair_count = 0;
  char prefix[kSeamlvlName];  // PREFIX, -o: empty writes no corrected frame
  double bottom = 0.0;        // BOTTOM_THRESHOLD, -sb
  double top = 0.0;           // TOP_THRESHOLD, -st
  int min_images = 4;         // MIN_IMG_NUM, -m
  std::vector<int> naxis1, naxis2, offset_x, offset_y;  // per image
  std::vector<int> labels;       // cluster of each image; 0: none
  OverlapTables dense;           // dense storage
  std::vector<PairBox> pairs;    // sparse storage
};

// File-name record.
struct SeamlvlFiles {
  char namelist[kSeamlvlName];
  char regridded[kSeamlvlName];  // IMAGE_FNAMES_IN, -i
  char frames[kSeamlvlName];     // IMAGE_FNAMES_IMG, -d
  char uncs[kSeamlvlName];       // IMAGE_FNAMES_UNC_IN, -u
  char table[kSeamlvlName];      // TABLE_OUT, -t
};

// Image lists: entry k of each belongs to image k (Image_id k + 1).
struct SeamlvlLists {
  int count = 0;
  std::vector<std::string> regridded, frames, uncs;
};

// Current-file record: the frame a reader or the writer works on.
struct SeamlvlCurrent {
  std::string input, unc, output;
  int nx = 0, ny = 0, nz = 0;
};

// The module's kit record (names, version, section, code tables, rows).
const ModuleSpec& seamlvl_spec();
ModuleParams seamlvl_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int seamlvl_main(int argc, char** argv);

// The named steps, in calling order.
void seamlvl_init_const(SeamlvlFiles* files, SeamlvlLists* lists, SeamlvlCurrent* current,
                        SeamlvlParams* params, ModuleStatus* status);
void seamlvl_parse_namelist(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                            ModuleStatus* status);
void seamlvl_parse_args(int argc, char** argv, SeamlvlParams* params, SeamlvlFiles* files,
                        ModuleStatus* status);
void seamlvl_usage();
void seamlvl_get_flist(SeamlvlParams* params, SeamlvlFiles* files, SeamlvlLists* lists,
                       ModuleStatus* status);
void seamlvl_read_geom(SeamlvlParams* params, SeamlvlFiles* files, SeamlvlLists* lists,
                       ModuleStatus* status);
void seamlvl_compute_results(SeamlvlParams* params, SeamlvlFiles* files, SeamlvlLists* lists,
                             SeamlvlCurrent* current, ModuleStatus* status);
void seamlvl_error_handler(ModuleStatus* status);
void seamlvl_exit(SeamlvlLists* lists, SeamlvlParams* params, ModuleStatus* status);

// Write the name of a function or message code into text (size bytes).
void seamlvl_decode_fcnname(int code, char* text, std::size_t size = kSeamlvlName);
void seamlvl_decode_message(int code, char* text, std::size_t size = kSeamlvlName);

// The pixel readers. seamlvl_read_data reads `count` floats of the input
// slot's file and, with an uncertainty list, of the uncertainty slot's;
// seamlvl_read_img reads all NX x NY x NZ pixels of the input slot's file
// as doubles and stores the sizes. Both return false with status set.
bool seamlvl_read_data(std::vector<float>* pixels, std::vector<float>* uncs,
                       const SeamlvlParams& params, const SeamlvlCurrent& current,
                       ModuleStatus* status, std::size_t count);
bool seamlvl_read_img(std::vector<double>* pixels, SeamlvlCurrent* current,
                      const SeamlvlParams& params, ModuleStatus* status);
