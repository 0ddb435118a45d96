// tesswarp: regrids input frames onto the grid reference frame (GRF).
// Records and the named steps of its run chain; the chain itself, the
// namelist and option machinery and the code tables' lookup come from the
// pipeline-module kit (support/module).
#pragma once

#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "support/module/module_kit.h"

constexpr int kTesswarpName = 256;  // file-name buffers: 255 characters + NUL

// Options record. Keys, options and defaults of the fields the namelist
// and command line set are their rows in tesswarp_args.cpp.
struct TesswarpOptions {
  char out_prefix[kTesswarpName];        // prefix of the output names
  char covg_suffix[kTesswarpName];       // coverage output suffix
  char bad_covg_suffix[kTesswarpName];   // bad-coverage output suffix
  int interp_method;                     // 1 to 5
  int unc_present;                       // set by the per-frame driver
  int redefine_pointing;                 // 1: redefine the pointing
  int fineres;                           // refined sub-pixels (method 1)
  int max_bad_pixels;                    // bad pixels a kernel takes (method 4)
  int debug_mode;                        // set by the checks
  int debug_x, debug_y;                  // GRF pixel to debug; -1: none
  int conserve_flux;                     // 1: conserve flux with the area map
  int area_map_given;                    // an area-map input was named
  int gain_given;                        // a gain image was named
  double alpha;                          // cubic convolution's free parameter
  int sed;                               // 1: spectral mode
  int sed_second_pass;                   // set per frame, spectral method
  double ra_slt, dec_slt, rot_slt;       // from the spectral GRF table
  std::vector<double> crval1_per_frame;  // spectral table's crval1 column
  std::string sed_header;                // spectral method: frame header kept from pass 1
  int ra_rest_given, dec_rest_given;     // rest position given
  double ra_rest, dec_rest;              // moving-object rest position [deg]
  int bmask_fatal, dmask_fatal, pmask_fatal;  // fatal-bit templates
  std::vector<short> bmask, dmask, pmask;     // mask planes
  short bmask_single, dmask_single, pmask_single;  // single FITS mask
  short bmask_given, dmask_given, pmask_given;     // mask list named
  float psize_1, psize_2;                // output pixel size [deg]; 0: the GRF's
  float ratio_1, ratio_2;                // GRF-to-output pixel size ratio
  float driz_fac;                        // drizzle factor (method 2)
  int grid_ratio;                        // sub-pixel grid (method 3)
  short single_image, single_unc;        // list name ends in "fits"
  int grf_named;                         // a GRF table was named
  int frame_index;                       // current frame, -1 before
  int image_x, image_y;                  // sub-image size [pixels]
  double offset_x, offset_y;             // sub-image offset in the GRF
  std::vector<double> edge_x, edge_y;    // output edge arrays
  std::vector<double> area_map, gain;    // area map, gain image
  int first_nx = 0, first_ny = 0;        // size of frame 0: every frame must have it
};

// File-name record: every name empty by default (keys and options: the
// rows in tesswarp_args.cpp).
struct TesswarpFiles {
  char namelist[kTesswarpName];       // the namelist file
  char grf_in[kTesswarpName];         // GRF table read
  char freeflow_in[kTesswarpName];    // free-form table (method 5)
  char grf_out[kTesswarpName];        // GRF table written
  char geomtbl[kTesswarpName];        // geometry table written
  char cellspan_in[kTesswarpName];    // relative pixel-area map read
  char cellspan_out[kTesswarpName];   // relative pixel-area map written
  char gain_in[kTesswarpName];        // gain correction image
  char image_list[kTesswarpName];     // input frames: a list or one FITS file
  char image_list_out[kTesswarpName]; // built by the driver
  char unc_list[kTesswarpName];       // their uncertainty images
  char unc_list_out[kTesswarpName];   // built by the driver
  char bmask_list[kTesswarpName];     // mask lists or single FITS masks
  char dmask_list[kTesswarpName];
  char pmask_list[kTesswarpName];
};

// Input lists, filled by tesswarp_get_flist.
struct TesswarpLists {
  int num_images = 0;
  std::vector<std::string> images, uncs, bmasks, dmasks, pmasks;
};

// Names and sizes of the current frame.
struct TesswarpFrameNames {
  char image[kTesswarpName], unc[kTesswarpName];
  char bmask[kTesswarpName], dmask[kTesswarpName], pmask[kTesswarpName];
  char out_image[kTesswarpName], out_unc[kTesswarpName];
  char out_covg[kTesswarpName], out_bad_covg[kTesswarpName];
  int nx, ny, nz;              // current frame
  int gain_nx, gain_ny, gain_nz;
};

constexpr double kTesswarpVersion = 6.2;

// The module's kit parameters (names, version, section, code tables,
// parameter rows).
const ModuleSpec& tesswarp_spec();
// Its parameter rows (tesswarp_args.cpp).
ModuleParams tesswarp_param_rows();

// Runs the whole chain and returns the process exit status (0 or 64);
// main's one exit path.
int tesswarp_main(int argc, char** argv);

// The named steps, in calling order (see the kit for the status rule).
void tesswarp_init_const(TesswarpFiles* files, TesswarpLists* lists, TesswarpFrameNames* frame,
                         TesswarpOptions* opts, ModuleStatus* status);
void tesswarp_parse_namelist(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                             ModuleStatus* status);
void tesswarp_parse_args(int argc, char** argv, TesswarpOptions* opts, TesswarpFiles* files,
                         ModuleStatus* status);
void tesswarp_usage();
void tesswarp_get_flist(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                        TesswarpFrameNames* frame, ModuleStatus* status);
// tesswarp_check_outputs: the step after the list step, before anything is
// written: records the named input files (GRF, free-form table, area map,
// gain image, lists and single images) as inputs of the run, so that no
// output replaces one, and checks that every output name the run will
// derive (output lists, and each frame's files) fits a 255-character name
// field, so none is cut.
//   status: 0x200018 (the kit's naming check) for a name that does not fit.
void tesswarp_check_outputs(const TesswarpOptions* opts, const TesswarpFiles* files,
                            const TesswarpLists* lists, ModuleStatus* status);
void tesswarp_grf_update(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                         ModuleStatus* status, skyweave::WcsPtr* grf);
void tesswarp_compute_results(TesswarpOptions* opts, TesswarpFiles* files, TesswarpLists* lists,
                              TesswarpFrameNames* frame, ModuleStatus* status, WorldCoor* grf);
void tesswarp_error_handler(ModuleStatus* status);
void tesswarp_exit(TesswarpLists* lists, TesswarpOptions* opts, ModuleStatus* status,
                   skyweave::WcsPtr* grf);
// Write the name of a function or message code into text (size bytes).
void tesswarp_decode_fcnname(int code, char* text, std::size_t size = kTesswarpName);
void tesswarp_decode_message(int code, char* text, std::size_t size = kTesswarpName);
