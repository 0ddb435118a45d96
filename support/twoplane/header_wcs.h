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

// wcs_for_mapping: the record of wcs_from_header for a caller that maps
// between pixels and sky and reads no derived angle of the record. The
// reverse SIP cards (AP_, BP_) are left out of what wcsinit reads: with
// libwcs' distortion off they serve only its derived rotation (rot, imrot,
// pa_north, pa_east), and wcsinit scans the whole header for each keyword
// it tries, so a reverse of order 7 triples its cost. The mapping is the
// same bit for bit.
//   Returns: as wcs_from_header; the orders are checked on the whole header.
WcsPtr wcs_for_mapping(const char* header);

}  // namespace skyweave
