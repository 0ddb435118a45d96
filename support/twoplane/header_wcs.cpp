#include "support/twoplane/header_wcs.h"

#include "libsrc/distort/distort.h"

namespace skyweave {

WcsPtr wcs_from_header(const char* header, bool keep_libwcs_distortion) {
  if (header == nullptr || !sip_order_cards_in_range(header)) return nullptr;
  WcsPtr wcs(wcsinit(header));
  if (wcs && !keep_libwcs_distortion) wcs->distcode = 0;
  return wcs;
}

}  // namespace skyweave
