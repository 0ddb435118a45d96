// tesswarp's relative pixel-area map for flux conservation: computed once
// per run from the header of the first input image (its SIP distortion and
// CD matrix) and, when a name is given, written as a FITS image.
#pragma once

#include "interpolation/tesswarp/tesswarp.h"
#include "libsrc/distort/distort.h"

// Status codes of the area-map step.
constexpr int kAreaMapOpenFailed = 0x140011;   // READ_DATA, FOPEN_FAILED
constexpr int kAreaMapBadHeader = 0x140015;    // READ_DATA, BAD_FITS_HDR
constexpr int kAreaMapNoMemory = 0x140071;     // READ_DATA, MALLOC_FAILED
constexpr int kAreaMapCreateFailed = 0xF0011;  // function 0x0F, FOPEN_FAILED
constexpr int kAreaMapCopyFailed = 0xF0015;    // function 0x0F, BAD_FITS_HDR
constexpr int kAreaMapWriteFailed = 0x1F0007;  // OUTPUT, BAD_KEYWORD_WRITE

// tesswarp_pix_area_map
// Given:    frame->image  the image whose header describes the frames
//           frame->out_image  the map file to write ("" for none; replaced
//                         when it exists)
//           status        returns at once (result 0) when its code is not 0
// Returned: opts->area_map  nx*ny relative areas (row-major, 0-based pixel
//                         (i, j) at j*nx + i); frame->nx, frame->ny the image size
// Result:   0 the map is ready; 1 flux conservation is to be switched off,
//           after one of the warnings: the header lacks an element of the CD
//           matrix, has no (or unreadable) SIP coefficients, or the nominal
//           pixel area is 0; no file is written then.
//           Hard errors set status->code (result 0): 0x140011 the image
//           cannot be opened, 0x140015 its header (or image size) cannot be
//           read, 0x140071 no memory, 0xF0011 the map file cannot be
//           created (or names an input of the run), 0xF0015 the header
//           cannot be copied into it, 0x1F0007 its keywords or pixels cannot
//           be written; the message is followed by a line "<file>: <the
//           library's error text>". The file is written under a temporary
//           name and takes its own only when complete: after a failure
//           there is no map file, and an older one is left as it was.
// The map file is a two-axis image of BITPIX -64 with the image's header
// cards except its structural, scaling, blank, unit, range and checksum
// keywords, and two COMMENT cards (module version, date).
int tesswarp_pix_area_map(TesswarpOptions* opts, TesswarpFrameNames* frame, ModuleStatus* status);

// compute_relative_pix_area_map
// Given:    frame->nx, frame->ny  image size; coeff SIP coefficients; cd the
//           CD matrix CD1_1, CD1_2, CD2_1, CD2_2 [deg/px]; status unused
// Returned: opts->area_map  (resized to nx*ny when smaller) the relative map
//           of relative_pix_area_map
// Result:   0 computed and normalised; 1 when the nominal pixel area is 0.
int compute_relative_pix_area_map(TesswarpOptions* opts, const TesswarpFrameNames* frame,
                                  ModuleStatus* status, const DistCoeff* coeff, const double cd[4]);
