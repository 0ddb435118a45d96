// tessback's per-frame steps: the geometry of one regridded frame, its
// inputs, the area-overlap repair and the outputs. The frame loop
// (tessback_compute_results) calls them in this order.
//
// Pixel conventions (support/common/pixel_convention.h): the two-plane
// transforms hold FITS pixel coordinates, the overlap library continuous
// ones. Images are row-major doubles: pixel (i, j) of an image of width w
// is element j*w + i.
#pragma once

#include <vector>

#include "reproject/tessback/tessback.h"
#include "support/twoplane/twoplane.h"

// Function and message codes of the frame steps.
constexpr int kTbFnCompute = 0x11;
constexpr int kTbFnGeomTrans = 0x13;
constexpr int kTbFnReadData = 0x14;
constexpr int kTbFnOutput = 0x1F;
constexpr int kTbMsgMissingKeyword = 0x06;
constexpr int kTbMsgKeywordWrite = 0x07;
constexpr int kTbMsgTwoPlane = 0x08;
constexpr int kTbMsgWcsRegridded = 0x09;
constexpr int kTbMsgWcsInput = 0x10;
constexpr int kTbMsgFopen = 0x11;
constexpr int kTbMsgRead = 0x12;
constexpr int kTbMsgBadHeader = 0x15;
constexpr int kTbMsgKeywordRead = 0x16;
constexpr int kTbMsgNotImplemented = 0x1A;
constexpr int kTbMsgDims = 0x1C;
constexpr int kTbMsgMalloc = 0x71;

// The arrays of one frame; the frame loop owns them and drops them at the
// end of the frame.
struct TessbackArrays {
  std::vector<double> image, unc;                       // input frame, nx*ny*nz
  std::vector<double> regridded, regridded_unc, coverage;  // W*H
  std::vector<double> footprint, out_image, out_unc, out_cov;
};

// tessback_geom_trans: the method keywords of the regridded frame and the
// two-plane record, input frame (with its SIP) as plane 1, the regridded
// frame's own WCS as plane 2.
//   Returned: opts method, drizzle_factor, alpha, max_bad, refined,
//             regridded_nx, regridded_ny; *rec set up (the caller releases it)
//   status:   0x140011 / 0x140015 regridded frame open / header; 0x130006 a
//             required keyword missing; 0x130016 a bad keyword read;
//             0x13001A FLUXCONS present, FINERES > 0, or a method not
//             repaired here; 0x130009 regridded WCS, refined pointing or
//             moving-object pointing; 0x130011 / 0x130015 input frame open /
//             header; 0x130010 input WCS; 0x130008 two-plane set-up
void tessback_geom_trans(const TessbackFrame* frame, TessbackOptions* opts, TwoPlaneRecord* rec,
                         int verbose, ModuleStatus* status);

// tessback_read_data: the input frame, regridded frame, coverage map,
// uncertainty images and masks of the frame record's names. With
// opts->frame_index < 0 only the input-frame slot (the gain image) is read.
//   Returned: arrays; frame->naxes; opts offsets and mask planes
//   status:   0x140011 open, 0x140016 axes or TWRPOFFX/Y, 0x140012 pixels,
//             0x14001C uncertainty of another size than the input frame,
//             coverage map or regridded uncertainty of another size than
//             the regridded frame, 0x140071 allocation; read_mask's codes
void tessback_read_data(TessbackArrays* arrays, TessbackFrame* frame, TessbackOptions* opts,
                        ModuleStatus* status);

// tessback_prepare: gain (image only) and the fatal PMASK, DMASK and BMASK
// bits, which blank the image and the uncertainty.
//   status:   0x14001C a gain image of another size than the input frame
void tessback_prepare(const TessbackFrame* frame, const TessbackOptions* opts,
                      TessbackArrays* arrays, ModuleStatus* status);

// tessback_rejected: the RMASK value, widened with its sign, shares a bit
// with RMASK_FATAL.
inline bool tessback_rejected(short rmask, int fatal) {
  return (static_cast<int>(rmask) & fatal) != 0;
}

// do_reinterp_1: the area-overlap repair. Rejected non-blank input pixels
// (uncertainty blank or not) are spread into the footprint array and
// blanked; regridded pixels with a positive footprint are integrated again
// from the remaining input; every other pixel keeps the regridded frame's,
// coverage map's and regridded uncertainty's value. A positive-footprint
// pixel whose corners cannot be mapped back gets image and uncertainty NaN
// and coverage 0.
//   Given:    opts (regridded size, rmask_fatal, use_unc, verbose via
//             status), frame->naxes, rec (plane 1 input, plane 2 regridded)
//   Returned: arrays->image/unc changed in place; footprint and out_* filled;
//             regridded, coverage and (with uncertainties) regridded_unc
//             handed over to out_* and left empty
void do_reinterp_1(const TessbackOptions* opts, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* arrays);

// do_reinterp_2: the drizzle repair. The drizzled contribution of every
// rejected non-blank input pixel (S of its value, U of its uncertainty, R
// of its weight 1/d^2, d = DRIZ_FAC, over its shrunk footprint) is taken
// out: where R > 0 the image becomes (v c - S) / D and the uncertainty
// (u c - U) / D with coverage D = c - R; |D| <= 1e-6 gives NaN with
// coverage 0. With uncertainties a rejected pixel whose uncertainty is
// blank was never drizzled and is left alone. Other pixels keep the
// regridded frame's values; the footprint array receives R.
void do_reinterp_2(const TessbackOptions* opts, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* arrays);

// do_reinterp_4: the cubic-convolution repair. A regridded pixel whose
// centre maps onto the input frame and whose sixteen samples hold a
// rejected pixel is sampled again by tesswarp's backward kernel (ALPHA,
// MAXBADPX) after its rejected samples are blanked in the working copies,
// and takes that sample whatever its sign; every other pixel keeps the
// regridded frame's values.
void do_reinterp_4(const TessbackOptions* opts, const ModuleStatus* status,
                   const TessbackFrame* frame, const TwoPlaneRecord* rec, TessbackArrays* arrays);

// tessback_output_names: the frame's output names (with the leading "!"),
// into frame->output, output_cov (empty: no coverage map) and output_unc
// (empty: no uncertainty image).
//   status:   0x1F0011 a name over 255 characters ("Output: Error in
//             creating %s\n")
void tessback_output_names(TessbackFrame* frame, const TessbackOptions* opts,
                           ModuleStatus* status);

// tessback_output: the repaired image, coverage map and uncertainty image,
// each with the regridded frame's header, written as BITPIX -32.
//   status:   0x1F0011 template open / create, 0x1F0015 header copy,
//             0x1F0002 image pixels, 0x1F0007 coverage or uncertainty pixels
void tessback_output(TessbackFrame* frame, const TessbackOptions* opts, ModuleStatus* status,
                     const TessbackArrays& arrays);
