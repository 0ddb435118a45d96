// Fields of sources made in a test, as the list reader leaves them.
#pragma once

#include <vector>

#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/colorlink_sources.h"

// field_of: band b of `bands` as band index b at absolute band b (set in
// abs_band), the records in the order given (the caller sorts them on y).
inline ColorlinkSources field_of(const std::vector<std::vector<OrlixRecord>>& bands) {
  ColorlinkSources s;
  s.nbands = static_cast<int>(bands.size());
  for (int b = 0; b < s.nbands; ++b) {
    s.nsrc[b] = static_cast<int>(bands[b].size());
    s.maxsrc = std::max(s.maxsrc, s.nsrc[b]);
    abs_band[b] = b;
  }
  s.orlix.assign(static_cast<std::size_t>(s.maxsrc + 1) * s.nbands, OrlixRecord{});
  for (int b = 0; b < s.nbands; ++b)
    for (int k = 0; k < s.nsrc[b]; ++k) s.orlix_at(k, b) = bands[b][k];
  return s;
}
