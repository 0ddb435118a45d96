// Fields of sources made in a test, as the list reader leaves them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_candidates.h"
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

// links_text: cand[0] of every cell, "b:k->k'" (source numbers from 1), by
// band, other band and source.
inline std::string links_text(const ColorlinkSources& s, const MergeCandidateArray& cells) {
  std::string text;
  for (int b = 0; b < s.nbands; ++b)
    for (int o = 0; o < s.nbands - 1; ++o)
      for (int k = 0; k < s.nsrc[b]; ++k) {
        const int e = cells.cell(o, b, k).cand[0];
        text += std::to_string(b + 1) + ":" + std::to_string(k + 1) + "->" +
                (e == kNoCandidate ? "none" : std::to_string(e + 1)) + " ";
      }
  return text;
}

// A test whose settings start and end at their initial values.
class ColorlinkFieldTest : public ::testing::Test {
 protected:
  void SetUp() override { colorlink_reset_settings(); }
  void TearDown() override { colorlink_reset_settings(); }
};
