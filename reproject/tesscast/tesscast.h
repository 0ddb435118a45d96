// tesscast: puts per-frame detection maps onto the grid reference frame
// (GRF) without resampling, so every mark keeps its value and footprint.
// Records and the named steps of its run chain; the chain, names and
// decode tables come from the module kit and the run frame's code tables,
// the front it shares with tesswarpflag from reproject/common.
#pragma once

#include <cstddef>
#include <vector>

#include "reproject/common/twin_records.h"
#include "support/common/wcstools.h"
#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

constexpr double kTesscastVersion = 3.1;

// Function and message codes of the work steps.
constexpr int kTcFnCompute = 0x11;
constexpr int kTcFnOutput = 0x1F;
constexpr int kTcMsgKeywordWrite = 0x07;
constexpr int kTcMsgFopen = 0x11;
constexpr int kTcMsgBadHeader = 0x15;
constexpr int kTcMsgMalloc = 0x71;
constexpr int kTcNoOverlap = 0x05;  // low 16 bits of a frame without overlap

// Option record.
struct TesscastOptions {
  char prefix[kTwinName];       // PREFIX, -o
  int redefine_pointing = 0;    // REDEFINE_POINTING, -r
  int ra_given = 0, dec_given = 0;
  double ra_rest = 0.0, dec_rest = 0.0;  // RA_REST, DEC_REST, -mvr, -mvd [deg]
  TwinGrid grid;
};

// The module's kit record.
const ModuleSpec& tesscast_spec();
ModuleParams tesscast_param_rows();

// Runs the whole chain; returns the process exit status (0 or 64).
int tesscast_main(int argc, char** argv);

// The named steps, in calling order.
void tesscast_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                         TesscastOptions* opts, ModuleStatus* status);
void tesscast_parse_namelist(int argc, char** argv, TesscastOptions* opts, TwinFiles* files,
                             ModuleStatus* status);
void tesscast_parse_args(int argc, char** argv, TesscastOptions* opts, TwinFiles* files,
                         ModuleStatus* status);
void tesscast_usage();
void tesscast_get_flist(TesscastOptions* opts, TwinFiles* files, TwinLists* lists,
                        TwinFrame* frame, ModuleStatus* status);
void tesscast_grf_update(TesscastOptions* opts, TwinFiles* files, ModuleStatus* status,
                         skyweave::WcsPtr* grf);
void tesscast_compute_results(TesscastOptions* opts, TwinFiles* files, TwinLists* lists,
                              TwinFrame* frame, ModuleStatus* status, const WorldCoor* grf);
void tesscast_error_handler(ModuleStatus* status);
void tesscast_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status);

void tesscast_decode_fcnname(int code, char* text, std::size_t size = kTwinName);
void tesscast_decode_message(int code, char* text, std::size_t size = kTwinName);

// tesscast_geom_trans: the frame's geometry and box (twin_geom_trans with
// the option record's pointing changes). Result: the frame status.
int tesscast_geom_trans(const char* path, TesscastOptions* opts, TwoPlaneRecord* rec,
                        const WorldCoor* grf, int verbose);

// tesscast_read_data: the frame record's input as doubles, NaN kept, all
// planes (the projection uses the first); frame->naxes set (NAXIS3 1 for a
// two-axis image).
//   status: 0x140016 open or axes ("read_data: Error reading keywords for
//           %s \n"), 0x140071 allocation, 0x140012 pixels
void tesscast_read_data(std::vector<double>* pixels, TwinFrame* frame,
                        const TesscastOptions* opts, ModuleStatus* status);

// do_interp: the projection of the first plane of `pixels` (nx = naxes[0],
// ny = naxes[1]) onto the frame box of `grid` in `image` (image_x *
// image_y, row-major; every element is written). Zero pixels are placed
// first, then non-zero ones, each quadrilateral setting every box pixel it
// overlaps to its value; box pixels no usable input pixel reached are NaN.
// NaN pixels, and pixels with a corner that cannot be mapped, are left out.
//   status: 0x110071 allocation of the corner lattice
void do_interp(const TwinGrid* grid, ModuleStatus* status, const TwinFrame* frame,
               const TwoPlaneRecord* rec, const double* pixels, double* image);

// tesscast_output_name: "!" prefix "_" base name of the input.
std::string tesscast_output_name(const TesscastOptions* opts, const char* input);

// tesscast_output: the projected image with the input's header (less its
// structural, scaling, CD, PC and SIP cards), the GRF's world coordinates
// shifted to the box and tesscast's keywords; written under a temporary
// name that becomes the output's only when complete. frame->output set.
//   status: 0x1F0011 open / create, 0x1F0015 header copy, 0x1F0007 keyword
//           write, 0x1F0002 pixel write
void tesscast_output(TwinFrame* frame, const TesscastOptions* opts, ModuleStatus* status,
                     const WorldCoor* grf, const std::vector<double>& image);
