// Inconsistent-chain processing in-process: the documented cases as tiny
// fields with their trace lines and the links afterwards, and on random
// crowded fields every link reciprocal, with the same cells as the
// recursive form of the chain walk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_chains.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/merge_catalogues.h"

namespace {

using namespace skyweave::synth;

// Band b's sources at (x, y), sigma 0.1 px, srcids from 1 in each band,
// given in ascending y.
ColorlinkSources field(const std::vector<std::vector<std::pair<double, double>>>& bands) {
  std::vector<std::vector<OrlixRecord>> records(bands.size());
  for (std::size_t b = 0; b < bands.size(); ++b) {
    for (std::size_t k = 0; k < bands[b].size(); ++k) {
      OrlixRecord r;
      // One above the index, so that 0 stays free to mean "no source" in a trace list.
      r.srcid = static_cast<int>(k) + 1;
      r.x = bands[b][k].first;
      r.y = bands[b][k].second;
      r.var_x = r.var_y = 0.01;
      records[b].push_back(r);
    }
  }
  return field_of(records);
}

// The outcome of both stages: result is the linkage's own code if that was not 1, otherwise the
// chain processing's.
struct Chained {
  int result = 0;
  std::string output;
  MergeCandidateArray cells;
};

// Runs the linkage, then the chain processing on the cells it filled. The trace ids, one per band,
// go to the second stage only; the linkage gets an empty set, so the trace lines the tests look
// for come from the chain walk.
Chained link_and_chain(const ColorlinkSources& s, const std::vector<int>& trace = {}) {
  ColorlinkTraceIds ids;
  for (std::size_t k = 0; k < trace.size(); ++k) ids.id[k] = trace[k];
  ColorlinkBpru bpru{};
  Chained c;
  c.cells.allocate(s.nbands, s.maxsrc);
  ::testing::internal::CaptureStdout();
  c.result = cross_band_linkage(s, &bpru, ColorlinkTraceIds(), &c.cells);
  if (c.result == 1) c.result = inconsistent_chain_proc(s, ids, &c.cells);
  c.output = ::testing::internal::GetCapturedStdout();
  return c;
}

using ColorlinkChains = ColorlinkFieldTest;

TEST_F(ColorlinkChains, ReciprocalPairIsLeftAlone) {
  const ColorlinkSources s = field({{{0, 0}}, {{0, 0.1}}});
  // Only band 1's source is traced, yet band 2's line is expected too, because the walk visits the
  // partner.
  const Chained c = link_and_chain(s, {1, 0});
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(links_text(s, c.cells), "1:1->1 2:1->1 ");
  EXPECT_NE(c.output.find("\nTRACE:  Band 1, IDNum      1: RCHK.  (points to IDNum      1)"
                          "\nTRACE:  Band 2, IDNum      1: RCHK.  (points to IDNum      1)"
                          "\nTRACE:                        RECIPROCAL\n"),
            std::string::npos)
      << c.output;
}

// Band 1's source 1 is 0.30 from band 2's source 2 and 0.35 from source 1, so it first picks 2.
// That one is only 0.02 from band 1's source 2 and points there, so source 1 must fall back on its
// second choice.
TEST_F(ColorlinkChains, ChainGivesUpTheFirstChoiceAndPromotesTheSecond) {
  // Band 1 at y 100.00 (1) and 100.32 (2); band 2 at 99.65 (1) and 100.30 (2).
  const ColorlinkSources s = field({{{0, 100.00}, {0, 100.32}}, {{0, 99.65}, {0, 100.30}}});
  const Chained c = link_and_chain(s, {1, 0});
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(links_text(s, c.cells), "1:1->1 1:2->2 2:1->1 2:2->2 ");
  const std::size_t chain = c.output.find(
      "TRAVERSE CHAIN\nTRACE:  Band 1, IDNum      2: RCHK.  (points to IDNum      2)"
      "\nTRACE:                        PROMOTE LOWER CHOICES\n");
  ASSERT_NE(chain, std::string::npos) << c.output;
  const std::size_t reciprocal = c.output.find("RECIPROCAL", chain);
  EXPECT_NE(reciprocal, std::string::npos) << "the second choice moves up and is reciprocal";
}

TEST_F(ColorlinkChains, FirstChoicePointingNowhereBackIsDropped) {
  // With variances summing to 0.02, the squared distances give 0.25 / 0.02 = 12.5 and 0.3025 /
  // 0.02 = 15.125, both over 4.0. Band 2's source ends without a link, so neither band-1 source
  // can keep its own.
  threshold[1] = 4.0f;
  // Band 2's source between two band-1 sources, both above the confusion limit.
  const ColorlinkSources s = field({{{0, 99.5}, {0, 100.55}}, {{0, 100.0}}});
  const Chained c = link_and_chain(s, {1, 0});
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(links_text(s, c.cells), "1:1->none 1:2->none 2:1->none ");
  EXPECT_NE(c.output.find("PROMOTE LOWER CHOICES"), std::string::npos) << c.output;
}

// The chain walk as the documentation gives it: process_chain calling
// itself from the other side of the chain.
struct Recursive {
  MergeCandidateArray* cells;
  // Promotions made in the current pass; run() stops after a pass with none.
  long changes = 0;
  // The first choice of band b's source k; o counts the bands other than b, so it is not a band
  // number.
  int link(int o, int b, int k) { return cells->cell(o, b, k).cand[0]; }
  // Source k points to *l, *l points to idx, and idx points to index. If index is *l, those two
  // are reciprocal and k gives way; if idx points nowhere, *l drops it; otherwise the walk moves
  // one link on with the sides swapped.
  void chain(int o, int b, int k, int* l, int o2, int c, int idx) {
    const int index = link(o, b, idx);
    if (index == *l) {
      promote_lower_choices(o, b, k, cells);
      ++changes;
      *l = link(o, b, k);
    } else if (index == kNoCandidate) {
      promote_lower_choices(o2, c, *l, cells);
      ++changes;
    } else {
      // The callee updates this frame's idx, not the caller's link; run() reads the cells again
      // afterwards.
      chain(o2, c, *l, &idx, o, b, index);
    }
  }
  void run(const ColorlinkSources& s) {
    // A promotion can upset a source already visited, hence the repeated passes.
    do {
      changes = 0;
      for (int b = 0; b < s.nbands; ++b)
        for (int k = 0; k < s.nsrc[b]; ++k)
          for (int o = 0; o < s.nbands - 1; ++o) {
            int e = link(o, b, k);
            while (e != kNoCandidate) {
              int o2 = 0, c = 0;
              // Turns the view round: c is the band that o stands for, and o2 is the index of b as
              // seen from c.
              calculate_indexes(o, b, s.nbands - 1, &o2, &c);
              const int idx = link(o2, c, e);
              if (idx == k) {
                e = kNoCandidate;
              } else if (idx == kNoCandidate) {
                promote_lower_choices(o, b, k, cells);
                ++changes;
                e = link(o, b, k);
              } else {
                chain(o, b, k, &e, o2, c, idx);
              }
            }
          }
    } while (changes != 0);
  }
};

ColorlinkSources crowded(int nbands, int objects, std::uint64_t seed) {
  MergeFieldSpec spec;
  spec.seed = seed;
  spec.nbands = nbands;
  spec.objects = objects;
  // The side grows with the square root of the count, so 1000 and 20000 objects are equally
  // crowded.
  spec.width = spec.height = std::sqrt(objects) * 4.0;  // about one object per 16 px^2
  spec.companion_fraction = 0.3;
  const MergeField f = make_merge_field(spec);
  std::vector<std::vector<std::pair<double, double>>> bands(nbands);
  for (int b = 0; b < nbands; ++b) {
    for (const MergeSource& m : f.bands[b]) bands[b].push_back({m.x, m.y});
    // field() expects ascending y and does not sort; srcids are numbered after this.
    std::sort(bands[b].begin(), bands[b].end(),
              [](const auto& p, const auto& q) { return p.second < q.second; });
  }
  return field(bands);
}

TEST_F(ColorlinkChains, CrowdedFieldsEndReciprocalAsTheRecursion) {
  x_y_window[0] = x_y_window[1] = 2.0;
  for (int nbands : {3, 5}) {
    for (int objects : {1000, 20000}) {
      const ColorlinkSources s = crowded(nbands, objects, 80 + nbands + objects);
      const Chained c = link_and_chain(s);
      ASSERT_EQ(c.result, 1);
      MergeCandidateArray recursive;
      recursive.allocate(s.nbands, s.maxsrc);
      ColorlinkBpru bpru{};
      ::testing::internal::CaptureStdout();
      // Linked afresh, since c.cells has already been changed by the chain processing and both
      // walks must start from the same links.
      cross_band_linkage(s, &bpru, ColorlinkTraceIds(), &recursive);
      ::testing::internal::GetCapturedStdout();
      Recursive{&recursive}.run(s);
      int links_seen = 0;
      for (int b = 0; b < nbands; ++b)
        for (int o = 0; o < nbands - 1; ++o)
          for (int k = 0; k < s.nsrc[b]; ++k) {
            const MergeCandidate& cell = c.cells.cell(o, b, k);
            ASSERT_EQ(cell.cand[0], recursive.cell(o, b, k).cand[0]);
            ASSERT_EQ(cell.cand[1], recursive.cell(o, b, k).cand[1]);
            // An empty cell has no partner to index.
            if (cell.cand[0] == kNoCandidate) continue;
            ++links_seen;
            const int c2 = band_of_other_index(b, o);
            ASSERT_EQ(c.cells.cell(other_band_index(c2, b), c2, cell.cand[0]).cand[0], k)
                << "not reciprocal";
          }
      // Guards against passing on empty cells. Each pair counts once from either side, so 1000
      // objects need at least 501 pairs.
      EXPECT_GT(links_seen, objects) << "the fields are linked";
    }
  }
}

}  // namespace
