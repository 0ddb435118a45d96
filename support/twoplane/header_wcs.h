// The one way a FITS header string becomes a libwcs world-coordinate record.
// libwcs sizes its own SIP tables by the header's A_ORDER, B_ORDER, AP_ORDER
// and BP_ORDER without a bound and overruns them for large orders, so every
// header is checked here before it reaches wcsinit.
#pragma once

#include "support/common/wcstools.h"

namespace skyweave {

// wcs_from_header: the world-coordinate record of a header string.
//   Given:   header   the header as 80-character cards, NUL-terminated (null: none)
//            keep_libwcs_distortion  false (the rule): libwcs' own distortion is
//            switched off, SIP being applied by our evaluators only; true keeps
//            the record as wcsinit made it
//   Returns: the record; null when the header is null,
//            a SIP order card lies outside 0..9 (the distortion readers'
//            message is printed) or libwcs makes no record.
WcsPtr wcs_from_header(const char* header, bool keep_libwcs_distortion = false);

}  // namespace skyweave
