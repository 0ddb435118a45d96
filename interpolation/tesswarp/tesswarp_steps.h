// tesswarp's per-frame work: geometry, frame input, area-overlap
// regridding (method 1, from the methods library) and the output files. The per-frame driver
// (tesswarp_compute_results) calls them in this order.
//
// Pixel conventions (support/common/pixel_convention.h): the two-plane
// transforms and the edge arrays hold FITS pixel coordinates; the overlap
// library takes continuous ones, so corners lose half a pixel on the way.
// Images are row-major doubles: 0-based pixel (i, j) of an input frame is
// element j*NX + i, of the output sub-image element j*ImageX + i.
#pragma once

#include <fitsio.h>

#include <cstddef>
#include <string>
#include <vector>

#include "interpolation/methods/area_overlap.h"
#include "interpolation/methods/regrid_options.h"
#include "interpolation/tesswarp/tesswarp.h"
#include "support/twoplane/twoplane.h"

// Status codes of the work steps.
constexpr int kTwFnCompute = 0x11;
constexpr int kTwFnGeom = 0x13;
constexpr int kTwFnReadData = 0x14;
constexpr int kTwFnReadMask = 0x05;
constexpr int kTwFnOutput = 0x1F;
constexpr int kTwMsgProjection = 0x05;
constexpr int kTwMsgKeywordWrite = 0x07;
constexpr int kTwMsgTwoPlane = 0x08;
constexpr int kTwMsgWcsImg = 0x09;
constexpr int kTwMsgFopen = 0x11;
constexpr int kTwMsgRead = 0x12;
constexpr int kTwMsgBadHeader = 0x15;
constexpr int kTwMsgKeywordRead = 0x16;
constexpr int kTwMsgParams = 0x19;
constexpr int kTwMsgDims = 0x1C;
constexpr int kTwMsgMalloc = 0x71;

// tesswarp_geom_trans: ties one frame to the GRF.
//   Given:    path    the frame's FITS file
//             opts    pointing options; grf_named, single_image; in spectral
//                     mode (sed) frame_index, crval1_per_frame and the
//                     second-pass flag
//             *grf    the GRF record; made here from the frame when no GRF
//                     table is named (the frame is regridded onto its own
//                     grid; not in spectral mode, which needs its table)
//   Spectral mode: the frame's CRVAL1 becomes its row's crval1 and plane 1
//             is set up as a spectral frame (Initialize_TwoPlane_SED); with
//             method 4 the edited header is kept in opts->sed_header. In the
//             second pass (sed_second_pass set; path may be empty) SED_wcs
//             turns that header into the auxiliary frame and replaces *grf by
//             the grid resampled along the slit (the caller keeps the record
//             it replaced); plane 1 is the auxiliary frame (Initialize_TwoPlane).
//   Returned: rec     the frame's two-plane record (plane 1 the frame with its
//                     SIP distortion, plane 2 the GRF); the caller releases it
//             opts    image_x, image_y, offset_x, offset_y, edge_x, edge_y
//             *nx, *ny the frame's (auxiliary frame's) size from its WCS [px]
//             status  0x140011 / 0x140015 open / header, 0x130009 pointing,
//                     CRVAL1 or frame WCS, 0x13001A (second pass) a rescaled
//                     size below 1, 0x130008 two-plane set-up or unset record,
//                     0x130005 no overlap with the GRF (not fatal: the driver
//                     writes a blank frame), 0x130071 allocation
void tesswarp_geom_trans(const char* path, TesswarpOptions* opts, TwoPlaneRecord* rec,
                         WorldCoor** grf, int* nx, int* ny, ModuleStatus* status);

// tesswarp_read_data: one frame's pixels, its uncertainty and its masks.
//   Given:    frame   current names (image, unc, pmask, dmask, bmask)
//             opts    frame_index (-1: the image only, as for the gain image),
//                     mask flags; mask planes are sized with frame 0
//   Returned: *image, *unc  NX*NY*NZ doubles each (unc empty without an
//                     uncertainty name); frame->nx, ny, nz; opts' mask planes
//             status  0x140011 open, 0x140016 axis keywords, 0x140012 pixels,
//                     0x14001C uncertainty or later frame of another size,
//                     0x140071 allocation; read_mask's codes
void tesswarp_read_data(std::vector<double>* image, std::vector<double>* unc,
                        TesswarpFrameNames* frame, TesswarpOptions* opts, ModuleStatus* status);

// tw_regrid_options: the methods' record of the current frame, from the
// run's options: the method's parameters (method, drizzle factor, grid
// ratio, alpha, MAX_BAD_PIXELS, FINERES, flux conservation, uncertainties,
// spectral mode and pass, PSIZE_1, RATIO_1, the debug pixel) and the
// sub-image (tw_set_sub_image). The free-form table name is the caller's
// to set.
RegridOptions tw_regrid_options(const TesswarpOptions* opts);

// tw_set_sub_image: copies the sub-image (image_x, image_y, offsets and
// edge arrays) of the run's options into the methods' record.
void tw_set_sub_image(const TesswarpOptions* opts, RegridOptions* regrid);

// tw_regrid_frame: the input frame's size for the methods (the spectral
// method sets the auxiliary frame's itself).
RegridFrame tw_regrid_frame(const TesswarpFrameNames* frame);

// get_fr_pix: value and uncertainty of sub-pixel (m, l) of input pixel
// (i, j) for the refinement FINERES = F (bilinear weights of the pixel and
// its horizontal, vertical and diagonal partners; partners outside the
// image are left out). A blank pixel's sub-pixels stay blank; a blank
// partner drops out of both sums of a valid pixel.
//   Given:    nx, ny the frame; image, unc (unc may be null); F, c = F div 2
//   Returned: *value, *uncv (NaN when blank; uncv untouched without unc)
void get_fr_pix(int nx, int ny, const double* image, const double* unc, int m, int l, int i,
                int j, int fine, double* value, double* uncv, int verbose);

// tesswarp_refine: the refined frame (F*NX x F*NY) and uncertainty built with
// get_fr_pix. unc_out stays empty when unc is null.
void tesswarp_refine(int nx, int ny, const double* image, const double* unc, int fine,
                     std::vector<double>* image_out, std::vector<double>* unc_out, int verbose);

// The arrays that tesswarp_output writes, ImageX*ImageY each.
struct TesswarpOutArrays {
  const double* image = nullptr;
  const double* unc = nullptr;       // null: no uncertainty image
  const double* covg = nullptr;
  const double* bad_covg = nullptr;  // null: no bad-coverage file
};

// The names of one frame's output files; empty: the file is not written.
struct TwFrameOutputNames {
  std::string image, covg, bad_covg, unc;
};

// tw_frame_output_names: for input frame `image` and its uncertainty file
// `unc` (empty: none): prefix "_" base; the coverage prefix "_" root "_"
// suffix ".fits" and the bad coverage alike (method 3 and above), when the
// suffix is given and the base name has a '.'; the uncertainty image
// prefix "_unc_" and the base name of `unc` (of `image` when it is empty).
TwFrameOutputNames tw_frame_output_names(const TesswarpOptions* o, const std::string& image,
                                         const std::string& unc);

// tw_list_output_name: an output list's name, prefix "_" and the base name
// of the input list.
std::string tw_list_output_name(const TesswarpOptions* o, const char* list);

// tesswarp_output: writes the interpolated image and, as named, its
// coverage, bad coverage and uncertainty image (BITPIX -32, NAXIS 2), each
// with the input's header less its structural, scaling, CD, PC and SIP
// cards, the GRF's world coordinates shifted to the sub-image and the
// regridded-frame keywords. Sets frame->out_* names. Each file is
// written under a temporary name and takes its own name once complete; a
// failure leaves nothing of the file it was writing (the files finished
// before it stay).
//   status: 0x1F0011 open/create (also an output naming an input of the
//   run), 0x1F0015 header copy, 0x1F0007 keyword or data write; the
//   message is followed by a line "<file>: <the library's error text>".
void tesswarp_output(TesswarpFrameNames* frame, const TesswarpOptions* opts, ModuleStatus* status,
                     const WorldCoor* grf, const TesswarpOutArrays& arrays);

