// The start of every module's per-frame geometry step: a frame's primary
// header as a header string, the optional refined pointing, and the
// frame's own world-coordinate record.
#pragma once

#include <fitsio.h>

#include <string>

#include "support/common/module_status.h"
#include "support/common/wcstools.h"

// Function codes of the geometry and data-reading steps.
constexpr int kGeomFunction = 0x13;
constexpr int kReadDataFunction = 0x14;
constexpr int kGeomMsgWcs = 0x09;
constexpr int kReadMsgFopenFailed = 0x11;
constexpr int kReadMsgBadHeader = 0x15;

// geom_header_text: the silent core of geom_read_header, for callers that
// report in their own terms.
//   Result: 0; 1 the file cannot be opened; 2 its header cannot be read.
int geom_header_text(const char* path, std::string* header);

// geom_read_header: the whole primary header of a FITS file as one string
// of 80-character cards (END card included), the file opened read-only and
// closed again.
//   Result: true; false with status->code set:
//     0x140011  "geom_trans:Error in opening FITS File for %s\n"
//     0x140015  "geom_trans:Error in reading FITS File header for %s\n"
//     0x14 << 16 | size_message  an image axis (of the first three) outside
//               1 .. INT_MAX: "geom_trans:Error - NAXIS%d = %lld of %s is
//               outside 1 to 2147483647\n"; size_message is the module's
//               size code (BAD_FITS_HDR, 0x15, by default)
bool geom_read_header(const char* path, std::string* header, ModuleStatus* status,
                      int size_message = kReadMsgBadHeader);

// geom_read_open_header: geom_read_header of a file the caller has open
// (for one that reads its keywords too, so that the file is opened once):
// the axis check and the header string, with the same messages and codes.
bool geom_read_open_header(fitsfile* file, const char* path, std::string* header,
                           ModuleStatus* status, int size_message = kReadMsgBadHeader);

// geom_redefine_pointing: applies the refined pointing of the header's own
// refined keywords (redefine_pointing). A frame without them keeps its
// pointing.
//   Result: true; false with status->code = 0x130009 and
//           "geom_trans: Error in redefine_pointing for image %s\n" when a
//           replacement failed.
bool geom_redefine_pointing(std::string* header, const char* path, ModuleStatus* status);

// geom_frame_wcs: the frame's world-coordinate record, wcsinit of the
// header, with libwcs' own distortion switched off (a "-SIP" CTYPE would
// make libwcs apply SIP itself; our two-plane transforms apply it).
//   A header with an A_ORDER, B_ORDER, AP_ORDER or BP_ORDER card outside
//   0..9 never reaches wcsinit: the distortion readers' message is printed
//   and no record is made.
//   Returns: the record, owned by the caller, or null.
skyweave::WcsPtr geom_frame_wcs(const std::string& header);

// geom_frame_mapping_wcs: the same record for a caller that only maps
// between pixels and sky (skyweave::wcs_for_mapping): the mapping is the
// same, the derived rotation fields are not the header's.
skyweave::WcsPtr geom_frame_mapping_wcs(const std::string& header);
