// The twins' steps before their projection runs: the input lists, the GRF
// update and the per-frame geometry with its frame box.
//
// Pixel conventions: the two-plane transforms and the frame box hold FITS
// pixel coordinates (pixel k covers k - 0.5 .. k + 0.5); see
// support/geometry/frame_box.h.
#pragma once

#include <fitsio.h>

#include "reproject/common/twin_records.h"
#include "support/common/wcstools.h"
#include "support/geometry/frame_box.h"
#include "support/geometry/grf_update.h"
#include "support/module/module_kit.h"
#include "support/twoplane/twoplane.h"

// twin_cast_list: tesscast's list of detection maps (always a list file).
//   status: the kit's list codes (0x060011, 0x060012, 0x060071)
void twin_cast_list(const ModuleSpec& spec, const TwinFiles* files, TwinLists* lists,
                    ModuleStatus* status);

// twin_flag_lists: tesswarpflag's mask list, or one mask when the name's
// text after its last "." is "fits" (*single_file set, the name in
// frame->input), and with bcd_given its pointing-image list or single
// pointing image (frame->bcd in single-file mode).
//   status: the kit's list codes; 0x060004 a single pointing image with a
//           mask list, or a pointing-image list whose count differs from
//           the masks' (0 masks counted in single-file mode); verbose:
//           "Num of files in the bcd list %s does not match with with
//           number of images\n"
void twin_flag_lists(const ModuleSpec& spec, const TwinFiles* files, int bcd_given,
                     short* single_file, TwinLists* lists, TwinFrame* frame,
                     ModuleStatus* status);

// twin_grf_spec: the GRF update preset of a twin. Both write sizes below 1
// as 0x04001A, a grid libwcs cannot describe as 0x040010 (WCS_REF) and
// "Output from Tesswarp". tesscast quotes PROJTYPE, writes the CTYPE lines
// only when GRF_IN held them and dumps the grid once; tesswarpflag writes
// PROJTYPE bare, both CTYPE lines always, and dumps the table before the
// rescaling and the new CDELT and NAXIS after it.
GrfUpdateSpec twin_grf_spec(Twin twin);

// twin_grf_update: grf_update of GRF_IN with PSIZE_n and RATIO_n; GRF_OUT
// written when named.
//   Returned: *grf the rescaled grid's record (owned by main)
void twin_grf_update(Twin twin, const TwinFiles* files, const TwinGrid* grid,
                     ModuleStatus* status, skyweave::WcsPtr* grf);

// twin_box_rules: the frame-box rules. tesscast takes tesswarp's.
// tesswarpflag clamps only the minima at 0 and the maxima at the grid size;
// like tesscast, an outline that encloses the grid gives the whole grid and
// a box 0 pixels wide or high is no overlap.
FrameBoxRules twin_box_rules(Twin twin);

// The pointing changes of tesscast (tesswarpflag has none).
struct TwinPointing {
  int redefine = 0;                  // apply the header's refined pointing
  int ra_given = 0, dec_given = 0;   // moving-object position
  double ra = 0.0, dec = 0.0;        // [deg]
};

// What one frame's geometry step reads.
struct TwinGeomInput {
  const char* image = "";     // the detection map or the mask
  const char* pointing = "";  // tesswarpflag: the pointing image; empty: none
  TwinPointing moves;
};

// twin_geom_trans: the frame's header, pointing, two-plane record (plane 1
// the frame with its SIP, plane 2 the GRF) and frame box into grid.
//   tesswarpflag takes the WCS from the mask, or failing that from the
//   pointing image, and the two-plane record from the pointing image when
//   one is given.
//   Result (the frame status): 0; 0x140011 / 0x140015 open / header;
//   0x130009 refined or moving-object pointing, or no WCS; 0x130008 the
//   two-plane record; 0x130005 no overlap with the grid (box unchanged).
int twin_geom_trans(Twin twin, const TwinGeomInput& in, TwinGrid* grid, TwoPlaneRecord* rec,
                    const WorldCoor* grf, int verbose);

// twin_read_axes: NAXIS1..NAXIS3 of an open map or mask into frame->naxes
// (NAXIS3 1 for a two-axis image). False when fewer than two axes are
// found or an axis lies outside 1 .. 2147483647: a header that claims no
// pixels, or more than an int counts, is no input.
bool twin_read_axes(fitsfile* f, TwinFrame* frame);

