// tesswarpflag: moves 16-bit bit masks onto the grid reference frame (GRF)
// the way tesscast moves detection maps. Records and the named steps of its
// run chain. Its set-up, list and GRF steps and its per-frame geometry are
// the front it shares with tesscast (reproject/common), and so is the
// writer of its projected masks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "reproject/common/twin_records.h"
#include "support/common/wcstools.h"
#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

constexpr double kTesswarpflagVersion = 2.1;

// Function and message codes of the work steps.
constexpr int kTwfFnCompute = 0x11;
constexpr int kTwfFnOutput = 0x1F;
constexpr int kTwfMsgFopen = 0x11;
constexpr int kTwfMsgMalloc = 0x71;
constexpr int kTwfNoOverlap = 0x05;  // low 16 bits of a frame without overlap

// Option record.
struct TesswarpflagOptions {
  char prefix[kTwinName];  // IMAGE_OUT_PRE, -o
  short single_file = 0;   // the mask list names one mask
  int bcd_given = 0;       // IMAGE_BCD_FNAMES_IN, -b
  TwinGrid grid;
};

const ModuleSpec& tesswarpflag_spec();
ModuleParams tesswarpflag_param_rows();

int tesswarpflag_main(int argc, char** argv);

void tesswarpflag_init_const(TwinFiles* files, TwinLists* lists, TwinFrame* frame,
                             TesswarpflagOptions* opts, ModuleStatus* status);
void tesswarpflag_parse_namelist(int argc, char** argv, TesswarpflagOptions* opts,
                                 TwinFiles* files, ModuleStatus* status);
void tesswarpflag_parse_args(int argc, char** argv, TesswarpflagOptions* opts, TwinFiles* files,
                             ModuleStatus* status);
void tesswarpflag_usage();
void tesswarpflag_get_flist(TesswarpflagOptions* opts, TwinFiles* files, TwinLists* lists,
                            TwinFrame* frame, ModuleStatus* status);
void tesswarpflag_grf_update(TesswarpflagOptions* opts, TwinFiles* files, ModuleStatus* status,
                             skyweave::WcsPtr* grf);
void tesswarpflag_compute_results(TesswarpflagOptions* opts, TwinFiles* files, TwinLists* lists,
                                  TwinFrame* frame, ModuleStatus* status, const WorldCoor* grf);
void tesswarpflag_error_handler(ModuleStatus* status);
void tesswarpflag_exit(TwinLists* lists, skyweave::WcsPtr* grf, ModuleStatus* status);

void tesswarpflag_decode_fcnname(int code, char* text, std::size_t size = kTwinName);
void tesswarpflag_decode_message(int code, char* text, std::size_t size = kTwinName);

// tesswarpflag_geom_trans: the frame's geometry and box (twin_geom_trans,
// the WCS from the mask or else the pointing image, the two-plane record
// from the pointing image when one is named). Result: the frame status.
int tesswarpflag_geom_trans(const char* mask, const char* pointing, TesswarpflagOptions* opts,
                            TwoPlaneRecord* rec, const WorldCoor* grf, int verbose);

// tesswarpflag_read_data: the frame record's mask as
// 16-bit bit sets (all planes read, the projection uses the first);
// frame->naxes set (NAXIS3 1 for a two-axis mask). A mask stored unsigned
// (BITPIX 16, BZERO 32768) keeps its 16-bit patterns, bit 15 included;
// other types are converted to signed 16-bit integers.
//   status: 0x140016 open or axes ("read_data: Error reading keywords for
//           %s \n"), 0x140071 allocation, 0x140012 pixels
void tesswarpflag_read_data(std::vector<std::int16_t>* pixels, TwinFrame* frame,
                            const TesswarpflagOptions* opts, ModuleStatus* status);

// do_interp_mask: ORs the bits of every non-zero pixel of the first plane
// of `pixels` (nx = naxes[0], ny = naxes[1]) into every pixel of `image`
// (the frame box of `grid`, image_x * image_y, row-major) its footprint
// overlaps. Pixels with a corner that cannot be mapped are left out; the
// value is tested before the corners are transformed.
void do_interp_mask(const TwinGrid* grid, ModuleStatus* status, const TwinFrame* frame,
                    const TwoPlaneRecord* rec, const std::int16_t* pixels, std::int16_t* image);

// tesswarpflag_output_name: "!" prefix "_" base name of the mask.
std::string tesswarpflag_output_name(const TesswarpflagOptions* opts, const char* input);

// tesswarpflag_output: the projected mask (BITPIX 16) with the input's
// header made grid-aligned, the GRF's world coordinates shifted to the box
// and the offsets; written under a temporary name that becomes the
// output's only when complete. frame->output set.
//   status: 0x1F0011 open / create, 0x1F0015 header copy, 0x1F0007 keyword
//           write, 0x1F0002 pixel write
void tesswarpflag_output(TwinFrame* frame, const TesswarpflagOptions* opts, ModuleStatus* status,
                         const WorldCoor* grf, const std::vector<std::int16_t>& image);
