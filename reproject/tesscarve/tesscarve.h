// tesscarve: cuts one large image (a mosaic, as a rule) onto the frames
// that the rows of a multi-frame table describe, pixel for pixel through
// each frame's WCS and the table's SIP, or writes each frame as a template
// of zeros with the frame's header. Records and the named steps of its run
// chain; the chain, names and decode tables come from the module kit and
// the run frame's code tables.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "support/common/wcstools.h"
#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

constexpr double kTesscarveVersion = 2.6;
constexpr std::size_t kTcvName = 256;  // name slots, closing NUL included

// Function and message codes of the work steps.
constexpr int kTcvFnGrfsRead = 0x08;
constexpr int kTcvFnCompute = 0x11;
constexpr int kTcvFnGeomTrans = 0x13;
constexpr int kTcvFnReadData = 0x14;
constexpr int kTcvFnOutput = 0x1F;
constexpr int kTcvMsgRedefine = 0x04;
constexpr int kTcvMsgKeywordWrite = 0x07;
constexpr int kTcvMsgTwoPlane = 0x08;
constexpr int kTcvMsgWcsImg = 0x09;
constexpr int kTcvMsgFopen = 0x11;
constexpr int kTcvMsgCouldNotRead = 0x12;
constexpr int kTcvMsgBadHeader = 0x15;
constexpr int kTcvMsgKeywordRead = 0x16;
constexpr int kTcvMsgParams = 0x19;
constexpr int kTcvMsgMissingColumn = 0x1E;
constexpr int kTcvMsgTableRead = 0x1F;
constexpr int kTcvMsgMalloc = 0x71;
constexpr int kTcvMaxSipOrder = 9;  // the distortion tables hold 10 x 10

// Option record.
struct TesscarveOptions {
  char prefix[kTcvName];       // IMAGE_OUT_PRE, -o
  int redefine_pointing = 0;   // REDEFINE_POINTING, -r
  int image_mode = 0;          // an input image is named
  int row = -1;                // the frame in work
  int image_x = 0, image_y = 0;
  double offset_x = 0.0, offset_y = 0.0;  // always 0: a frame is cut whole
  std::vector<double> edge_x, edge_y;     // the frame's pixel borders [FITS px]
  int n_keys = 0, n_cols = 0;
  int sip = 0;
  int a_order = 0, b_order = 0, ap_order = 0, bp_order = 0;
  std::vector<double> a, b, ap, bp;  // (order + 1)^2 each, X_i_j at (order + 1) i + j
};

// File-name record.
struct TesscarveFiles {
  char namelist[kTcvName];  // -n
  char grf_in[kTcvName];    // GRF_IN, -f: the multi-frame table
  char geomtbl[kTcvName];   // GEOMTBL, -g
};

// Image record.
struct TesscarveImage {
  char input[kTcvName];   // FITS_IMAGE_IN, -i
  char output[kTcvName];  // the frame in work, with its leading "!"
  int nx = 0, ny = 0, nz = 0;
};

// Column numbers (0-based, -1 absent) of the columns with a role.
struct TesscarveColumns {
  int n_frames = 0;  // data rows of the table
  int all_cd = 0;
  int image_id = -1, crval1 = -1, crval2 = -1, crpix1 = -1, crpix2 = -1, crota2 = -1,
      cdelt1 = -1, cdelt2 = -1, naxis1 = -1, naxis2 = -1, cd1_1 = -1, cd1_2 = -1, cd2_1 = -1,
      cd2_2 = -1, proj_type = -1;
};

// One table keyword. Numbers keep the table's own text, parsed once.
struct TesscarveKeyword {
  std::string name;
  char type = 'c';  // 'r', 'i' or 'c'; an untyped keyword is copied as text
  std::string value;
};

// One cell: its text and, for 'r', 'd' and 'i' columns, its value.
struct TesscarveCell {
  std::string text;
  double number = 0.0;
};

struct TesscarveColumn {
  std::string name;
  char type = 'c';  // first letter of the column's type: 'r', 'i', 'd', 'c'
  std::vector<TesscarveCell> cells;  // one per data row
};

using TesscarveKeywords = std::vector<TesscarveKeyword>;
using TesscarveColumnList = std::vector<TesscarveColumn>;

// The module's kit record.
const ModuleSpec& tesscarve_spec();
ModuleParams tesscarve_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tesscarve_main(int argc, char** argv);

// The named steps, in calling order.
void tesscarve_init_const(TesscarveFiles* files, TesscarveImage* image, TesscarveColumns* cols,
                          TesscarveOptions* opts, ModuleStatus* status);
void tesscarve_parse_namelist(int argc, char** argv, TesscarveOptions* opts,
                              TesscarveFiles* files, TesscarveImage* image, ModuleStatus* status);
void tesscarve_parse_args(int argc, char** argv, TesscarveOptions* opts, TesscarveFiles* files,
                          TesscarveImage* image, ModuleStatus* status);
void tesscarve_usage();
void tesscarve_read_grfs(TesscarveOptions* opts, const TesscarveFiles* files,
                         ModuleStatus* status, TesscarveColumns* cols, TesscarveKeywords* keys,
                         TesscarveColumnList* columns);
void tesscarve_compute_results(TesscarveOptions* opts, const TesscarveFiles* files,
                               const TesscarveColumns* cols, const TesscarveKeywords* keys,
                               const TesscarveColumnList* columns, TesscarveImage* image,
                               ModuleStatus* status);
void tesscarve_error_handler(ModuleStatus* status);
void tesscarve_exit(TesscarveOptions* opts, TesscarveKeywords* keys,
                    TesscarveColumnList* columns, ModuleStatus* status);

void tesscarve_decode_fcnname(int code, char* text, std::size_t size = kTcvName);
void tesscarve_decode_message(int code, char* text, std::size_t size = kTcvName);

// grfs_printerr: prints `message` and "\n"; code 0x8001E.
void grfs_printerr(ModuleStatus* status, const char* message);

// get_grf_wcs: row i's WCS from the row's values (full precision), libwcs'
// own distortion off; null when libwcs makes none.
skyweave::WcsPtr get_grf_wcs(int i, const TesscarveOptions* opts, const TesscarveColumns* cols,
                             const TesscarveColumnList* columns, ModuleStatus* status);

// tesscarve_read_data: the first plane of the large image as doubles, NaN
// kept (the only plane cut); NX, NY, NZ into the image record.
//   status: 0x140016 open or axes, 0x140071 allocation, 0x140012 pixels
void tesscarve_read_data(std::vector<double>* pixels, TesscarveImage* image,
                         const TesscarveOptions* opts, ModuleStatus* status);

// tesscarve_geom_trans: plane 1 the large image (its header's WCS and
// SIP), plane 2 the frame with the table's SIP about the frame's CRPIX;
// the frame box (ImgX x ImgY at offsets 0) and its edges.
//   Result: 0; 0x130009 no WCS in the header; 0x130008 set-up failed;
//           0x130071 edge allocation
int tesscarve_geom_trans(const char* header, TesscarveOptions* opts, TwoPlaneRecord* rec,
                         const WorldCoor* frame_wcs, int verbose);

// do_interp: the exact-area mean of the large image's first plane under
// each frame pixel (the shared area-overlap kernel); `frame` pre-filled NaN.
void do_interp(const TesscarveOptions* opts, const ModuleStatus* status,
               const TesscarveImage* image, TwoPlaneRecord rec, const double* pixels,
               double* frame);

// tesscarve_output_name: "!" prefix (with its row suffix) "_" base name of
// the input, or ".fits" in template mode.
std::string tesscarve_output_name(const TesscarveOptions* opts, const TesscarveImage* image,
                                  const std::string& prefix);

// tesscarve_output: writes the frame under a temporary name that becomes
// the output's only when complete. image->output holds its name.
//   status: 0x1F0011 open / create, 0x1F0015 header copy, 0x1F0007 keyword
//           write, 0x1F0002 pixel write
void tesscarve_output(int row, TesscarveImage* image, const TesscarveOptions* opts,
                      const TesscarveKeywords* keys, const TesscarveColumnList* columns,
                      ModuleStatus* status, const WorldCoor* frame_wcs,
                      const std::vector<double>& frame);
