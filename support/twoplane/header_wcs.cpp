#include "support/twoplane/header_wcs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "libsrc/distort/distort.h"

namespace skyweave {

WcsPtr wcs_from_header(const char* header, bool keep_libwcs_distortion) {
  if (header == nullptr || !sip_order_cards_in_range(header)) return nullptr;
  WcsPtr wcs(wcsinit(header));
  if (wcs && !keep_libwcs_distortion) wcs->distcode = 0;
  return wcs;
}

namespace {

bool is_reverse_sip_card(const char* card) {
  return std::strncmp(card, "AP_", 3) == 0 || std::strncmp(card, "BP_", 3) == 0;
}

// The header's cards without the reverse SIP ones; cards of 80 characters,
// so a short last piece is kept as it is.
std::string without_reverse_sip(const char* header) {
  const std::size_t size = std::strlen(header);
  std::string kept;
  kept.reserve(size);
  for (std::size_t at = 0; at < size; at += 80) {
    if (size - at >= 80 && is_reverse_sip_card(header + at)) continue;
    kept.append(header + at, std::min<std::size_t>(80, size - at));
  }
  return kept;
}

}  // namespace

WcsPtr wcs_for_mapping(const char* header) {
  if (header == nullptr || !sip_order_cards_in_range(header)) return nullptr;
  WcsPtr wcs(wcsinit(without_reverse_sip(header).c_str()));
  if (wcs) wcs->distcode = 0;
  return wcs;
}

}  // namespace skyweave
