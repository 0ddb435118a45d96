// Excess linkage and linkage rejection in-process: the documented cases as
// tiny fields with their trace lines and the links afterwards, and on
// random crowded fields and dense clusters the group invariants.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_chains.h"
#include "merge/colorlink/colorlink_excess.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_rejection.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/merge_catalogues.h"

namespace {

using namespace skyweave::synth;

// Band b's sources at y (x 0), sigma 0.1 px, srcids from 1 in each band.
ColorlinkSources column(const std::vector<std::vector<double>>& bands) {
  std::vector<std::vector<OrlixRecord>> records(bands.size());
  for (std::size_t b = 0; b < bands.size(); ++b) {
    for (std::size_t k = 0; k < bands[b].size(); ++k) {
      OrlixRecord r;
      // Ids follow the place in the list, so IDNum in a trace line and the source number in
      // links_text name the same source. Nothing here sorts, so the y values of a band must be
      // given in rising order.
      r.srcid = static_cast<int>(k) + 1;
      r.y = bands[b][k];
      // With both variances at 0.01 the pseudo-chi-square of two sources d apart on y comes to
      // about d * d / 0.02. That gives the numbers in the cases: 0.25 px is 3.125 and 0.96 px is
      // 46.08.
      r.var_x = r.var_y = 0.01;
      records[b].push_back(r);
    }
  }
  return field_of(records);
}

// How far run_steps goes. Linkage and chains run for each value, and kRejection takes in excess
// linkage as well.
enum class Upto { kChains, kExcess, kRejection };

// result is that of the last step that ran, 1 meaning success; cells hold the links as that step
// left them.
struct Grouped {
  int result = 0;
  std::string output;
  MergeCandidateArray cells;
};

// Linkage, chains, then up to excess linkage or linkage rejection; the
// trace output of the last two steps.
Grouped run_steps(const ColorlinkSources& s, Upto upto, const std::vector<int>& trace = {}) {
  ColorlinkTraceIds ids;
  // The place in `trace` is the band index and the value a source id: {0, 0, 1} asks for source 1
  // of band 3.
  for (std::size_t k = 0; k < trace.size(); ++k) ids.id[k] = trace[k];
  ColorlinkBpru bpru{};
  Grouped g;
  g.cells.allocate(s.nbands, s.maxsrc);
  ::testing::internal::CaptureStdout();
  // Linkage and chains get blank trace ids and their output is captured and dropped, so a case's
  // lines can match only what excess linkage and rejection print.
  g.result = cross_band_linkage(s, &bpru, ColorlinkTraceIds(), &g.cells);
  // Each step works on the cells the one before it filled, so a step runs only after a result of 1
  // and the first other result is the one returned.
  if (g.result == 1) g.result = inconsistent_chain_proc(s, ColorlinkTraceIds(), &g.cells);
  ::testing::internal::GetCapturedStdout();
  ::testing::internal::CaptureStdout();
  if (g.result == 1 && upto != Upto::kChains) g.result = excess_linkage_proc(s, ids, &g.cells);
  if (g.result == 1 && upto == Upto::kRejection)
    g.result = linkage_rejection_proc(s, bpru, ids, &g.cells);
  g.output = ::testing::internal::GetCapturedStdout();
  return g;
}

using ColorlinkGroups = ColorlinkFieldTest;

// One field with its expected outcome. The links string is compared whole, while `lines` need only
// occur in the output, in their order.
struct GroupCase {
  const char* name;
  std::vector<std::vector<double>> bands;
  Upto upto;
  std::vector<int> trace;
  std::vector<std::string> lines;  // in this order in the trace output
  std::string links;
};

// Excess linkage, traced on the first case: the links are 100.00-100.20 (0.20 px, 2.0),
// 100.20-100.45 (0.25 px, 3.125) and 100.45-100.60 (0.15 px, 1.125). They join two sources of band
// 1 into one group, so the largest value breaks, leaving band 1 source 1 with band 2 and band 1
// source 2 with band 3. In the tie case all three links are 0.25 px long, and the one from the
// seed, listed first, goes.
TEST_F(ColorlinkGroups, DocumentedCases) {
  // Rejection, traced: at 0, 0.48 and 0.96 the bands 1 and 3 are not linked, but their 46.08
  // passes and the link is added. At 0, 0.5 and 1.1 they give 60.50 and fail; band 2 is 12.5 from
  // band 1 and 18 from band 3, so band 3 leaves. At 0, 0.625 and 1.25 both links are equal and
  // band 1 leaves. The numbers in brackets are band masks, band 1 being the lowest bit: 3 = 011 is
  // bands 1 and 2, 7 adds band 3.
  const std::vector<GroupCase> cases = {
      {"excess: both band-1 sources in one group, the weakest link breaks",
       {{100.00, 100.60}, {100.20}, {100.45}},
       Upto::kExcess,
       {1},
       {"\nTRACE:  Band 1, IDNum      1: EXLNK. (seed)",
        "\nTRACE:  Band 2, IDNum      1: EXLNK. (cand.)",
        "\nTRACE:  Band 3, IDNum      1: EXLNK. (cand.)",
        "\nTRACE:  Band 1, IDNum      2: EXLNK. (cand.)",
        "\nTRACE:  EXLNK. - Break (Band 2, IDNum      1 - Band 3, IDNum      1):   3.12503",
        "\nTRACE:  EXLNK. - No excess linkage.\n"},
       "1:1->1 1:2->none 1:1->none 1:2->1 2:1->1 2:1->none 3:1->2 3:1->none "},
      {"excess: a traced far end lists the group found so far, then every link",
       {{100.00, 100.60}, {100.20}, {100.45}},
       Upto::kExcess,
       {0, 0, 1},
       {"\nTRACE:  Band 2, IDNum      1: EXLNK. (cand. - seed = Band 1, IDNum      1)"
        "\nTRACE:  Band 3, IDNum      1: EXLNK. (cand. - seed = Band 1, IDNum      1)"
        "\nTRACE:  Band 1, IDNum      2: EXLNK. (cand. - seed = Band 1, IDNum      1)"
        "\nTRACE:  EXLNK. - Break (Band 2, IDNum      1 - Band 3, IDNum      1):   3.12503"
        "\nTRACE:  Band 2, IDNum      1: EXLNK. (cand. - seed = Band 1, IDNum      1)"
        "\nTRACE:  EXLNK. - No excess linkage.\n"},
       "1:1->1 1:2->none 1:1->none 1:2->1 2:1->1 2:1->none 3:1->2 3:1->none "},
      {"excess: one source per band is untouched",
       {{0.0}, {0.1}, {0.2}},
       Upto::kExcess,
       {1},
       {"EXLNK. (seed)", "\nTRACE:  EXLNK. - No excess linkage.\n"},
       "1:1->1 1:1->1 2:1->1 2:1->1 3:1->1 3:1->1 "},
      {"excess: of equal pseudo-chi-squares the first listed breaks",
       {{0.0, 0.75}, {0.25}, {0.5}},
       Upto::kExcess,
       {1},
       {"EXLNK. - Break (Band 1, IDNum      1 - Band 2, IDNum      1):   3.12503"},
       "1:1->none 1:2->none 1:1->none 1:2->1 2:1->none 2:1->1 3:1->2 3:1->1 "},
      {"excess: a traced source without links",
       {{0.0}, {50.0}, {100.0}},
       Upto::kExcess,
       {1},
       {"\nTRACE:  Band 1, IDNum      1: EXLNK. (seed) - No links.\n"},
       "1:1->none 1:1->none 2:1->none 2:1->none 3:1->none 3:1->none "},
      {"rejection: the missing link is added within the looser limit",
       {{0.0}, {0.48}, {0.96}},
       Upto::kRejection,
       {1},
       {"\nTRACE:  Band 1, IDNum      1: SPCMB. (  3 = 011)\n",
        "\nTRACE:  Band 1, IDNum      1: LREJ.  (  3)\nTRACE:  Band 2, IDNum      1: LREJ.  (  7)",
        "\nTRACE:  Band 1-3                     (   46.08    46.08)  PASS: link 1 & 1\n",
        "\nTRACE:                        MATCHING SP. COMBS.\n"},
       "1:1->1 1:1->1 2:1->1 2:1->1 3:1->1 3:1->1 "},
      {"rejection: beyond the limit the member of the larger link leaves",
       {{0.0}, {0.5}, {1.1}},
       Upto::kRejection,
       {1},
       {"\nTRACE:  Band 1-3                     (   60.50    60.50)",
        "\nTRACE:  Band 3-1                     (   60.50    60.50)  FAIL: sever 1\n"},
       "1:1->1 1:1->none 2:1->1 2:1->none 3:1->none 3:1->none "},
      {"rejection: of equal sums the first band leaves",
       {{0.0}, {0.625}, {1.25}},
       Upto::kRejection,
       {1},
       {"FAIL: sever 1\n"},
       "1:1->none 1:1->none 2:1->none 2:1->1 3:1->none 3:1->1 "},
      {"rejection: a traced source without links",
       {{0.0}, {50.0}, {100.0}},
       Upto::kRejection,
       {1},
       {"\nTRACE:  Band 1, IDNum      1: SPCMB. (  1 = 001)\n",
        "\nTRACE:  Band 1, IDNum      1: LREJ.  (  1) - NO LINKS\n"},
       "1:1->none 1:1->none 2:1->none 2:1->none 3:1->none 3:1->none "},
  };
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The settings are globals and the fixture resets them only around the whole test, so each
    // case needs its own reset to start from the initial values.
    colorlink_reset_settings();
    const ColorlinkSources s = column(c.bands);
    const Grouped g = run_steps(s, c.upto, c.trace);
    ASSERT_EQ(g.result, 1);
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
      // The search resumes behind the previous match, so a line that is printed too early counts
      // as missing.
      const std::size_t found = g.output.find(line, at);
      ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n"
                                          << g.output;
      at = found + line.size();
    }
    EXPECT_EQ(links_text(s, g.cells), c.links);
  }
}

// The groups of the links: a group number per source (b, k), -1 single.
struct Groups {
  // -1 stands only while groups_of is still walking. On return each source has a group number, and
  // one without links is a group of one.
  std::vector<std::vector<int>> of;  // [b][k]
  std::vector<std::vector<std::pair<int, int>>> members;
};

// Flood fill over cand[0]: each source not yet numbered starts a group and pulls in what its links
// reach. It follows links outwards only, so it counts on each link being stored in the cells of
// both its ends.
Groups groups_of(const ColorlinkSources& s, const MergeCandidateArray& cells) {
  Groups g;
  for (int b = 0; b < s.nbands; ++b) g.of.emplace_back(s.nsrc[b], -1);
  for (int b = 0; b < s.nbands; ++b)
    for (int k = 0; k < s.nsrc[b]; ++k) {
      if (g.of[b][k] != -1) continue;
      const int id = static_cast<int>(g.members.size());
      std::vector<std::pair<int, int>> todo = {{b, k}}, group;
      // Numbered when put on the list, not when taken off, so a source reached along two links
      // enters the group once and the loop ends.
      g.of[b][k] = id;
      while (!todo.empty()) {
        const auto [c, l] = todo.back();
        todo.pop_back();
        group.push_back({c, l});
        for (int o = 0; o < s.nbands - 1; ++o) {
          const int e = cells.cell(o, c, l).cand[0];
          // A cell's first index counts the other bands with the source's own left out: for band
          // 2, index 0 is band 1 and index 1 is band 3.
          const int d = band_of_other_index(c, o);
          if (e == kNoCandidate || g.of[d][e] != -1) continue;
          g.of[d][e] = id;
          todo.push_back({d, e});
        }
      }
      g.members.push_back(group);
    }
  return g;
}

// After excess linkage: no group holds two sources of one band. After
// rejection also: every linked source is linked to every band of its group.
void expect_invariants(const ColorlinkSources& s, const MergeCandidateArray& cells, bool rejected) {
  // An ASSERT in here ends this function only; the calling test is marked failed but goes on.
  const Groups g = groups_of(s, cells);
  for (const auto& group : g.members) {
    int bands = 0;
    for (const auto& [b, k] : group) {
      // One bit per band: a bit that is already set means the group has a second source of that
      // band.
      ASSERT_EQ(bands & (1 << b), 0) << "two sources of band " << b + 1 << " in a group";
      bands |= 1 << b;
    }
    if (!rejected || group.size() < 2) continue;
    for (const auto& [b, k] : group) {
      // The source's own band plus each band it links to. A link cannot leave the group and the
      // group has one source per band, so equal masks mean that each member is linked to each
      // other member. In a group of bands 1 and 3 both must give 101.
      int comb = 1 << b;
      for (int o = 0; o < s.nbands - 1; ++o)
        if (cells.cell(o, b, k).cand[0] != kNoCandidate) comb |= 1 << band_of_other_index(b, o);
      ASSERT_EQ(comb, bands) << "a member not linked to every band of its group";
    }
  }
}

// A repeatable random field: the seed fixes it, and the sources of each band come from the same
// made objects.
ColorlinkSources crowded(int nbands, int objects, std::uint64_t seed) {
  MergeFieldSpec spec;
  spec.seed = seed;
  spec.nbands = nbands;
  spec.objects = objects;
  // The side grows with the root of the object count, so the density stays at one object per 16
  // square px: 1000 objects lie on about 126 px, 20000 on about 566 px.
  spec.width = spec.height = std::sqrt(objects) * 4.0;
  spec.companion_fraction = 0.3;
  const MergeField f = make_merge_field(spec);
  std::vector<std::vector<double>> ys(nbands), xs(nbands);
  std::vector<std::vector<OrlixRecord>> records(nbands);
  for (int b = 0; b < nbands; ++b) {
    for (const MergeSource& m : f.bands[b]) {
      OrlixRecord r;
      r.x = m.x;
      r.y = m.y;
      r.var_x = r.var_y = 0.01;
      records[b].push_back(r);
    }
    // field_of keeps the order it is given, and the sources must be sorted on y.
    std::sort(records[b].begin(), records[b].end(),
              [](const OrlixRecord& p, const OrlixRecord& q) { return p.y < q.y; });
    // Numbered after the sort, so that id and place agree here as they do in column().
    for (std::size_t k = 0; k < records[b].size(); ++k) records[b][k].srcid = k + 1;
  }
  return field_of(records);
}

TEST_F(ColorlinkGroups, CrowdedFieldsKeepTheGroupInvariants) {
  for (int nbands : {3, 5}) {
    for (int objects : {1000, 20000}) {
      SCOPED_TRACE(std::to_string(nbands) + " bands, " + std::to_string(objects) + " objects");
      colorlink_reset_settings();
      // Set after the reset, which would put the initial window back.
      x_y_window[0] = x_y_window[1] = 2.0;
      // The seed differs for each pair of counts, 1803 for 3 bands and 1000 objects and 20805 for
      // 5 and 20000, so a failing field can be made again by itself.
      const ColorlinkSources s = crowded(nbands, objects, 800 + nbands + objects);
      Grouped g = run_steps(s, Upto::kExcess);
      ASSERT_EQ(g.result, 1);
      expect_invariants(s, g.cells, false);
      ::testing::internal::CaptureStdout();
      // Rejection goes on from the cells that excess linkage has just left, so both invariants are
      // checked on one and the same field and run.
      const int rejected = linkage_rejection_proc(s, ColorlinkBpru{}, {}, &g.cells);
      ::testing::internal::GetCapturedStdout();
      ASSERT_EQ(rejected, 1);
      expect_invariants(s, g.cells, true);
    }
  }
}

// A dense cluster: one line of sources whose bands take turns, 0.25 px
// apart, so that every source links its neighbours and the whole line is
// one group of far more than 1024 links.
TEST_F(ColorlinkGroups, GroupsBeyondAThousandLinksComplete) {
  for (int nbands : {3, 5}) {
    SCOPED_TRACE(std::to_string(nbands) + " bands");
    colorlink_reset_settings();
    x_y_window[0] = x_y_window[1] = 2.0;
    std::vector<std::vector<double>> bands(nbands);
    // 2400 sources over 3 bands make 800 in each, 1500 over 5 make 300. Sources of one band lie
    // 0.75 or 1.25 px apart.
    const int n = nbands == 3 ? 2400 : 1500;
    // y rises with i, so each band's list comes out sorted as column() needs it.
    for (int i = 0; i < n; ++i) bands[i % nbands].push_back(0.25 * i);
    const ColorlinkSources s = column(bands);
    const Grouped chained = run_steps(s, Upto::kChains);
    ASSERT_EQ(chained.result, 1);
    std::size_t largest = 0;
    for (const auto& group : groups_of(s, chained.cells).members)
      largest = std::max(largest, group.size());
    // Joining m sources takes at least m - 1 links, so a group of more than 1100 has at least 1100
    // links. This guards the test itself: should linkage stop making one long group, the steps
    // below would pass without meeting the large case.
    ASSERT_GT(largest, 1100u) << "the line is one group of more than 1024 links";
    // run_steps starts again from linkage with new cells, so the runs do not build on each other.
    const Grouped excess = run_steps(s, Upto::kExcess);
    ASSERT_EQ(excess.result, 1);
    expect_invariants(s, excess.cells, false);
    const Grouped g = run_steps(s, Upto::kRejection);
    ASSERT_EQ(g.result, 1);
    expect_invariants(s, g.cells, true);
  }
}

// Links written by hand, both ways, with their pseudo-chi-square.
void link_by_hand(MergeCandidateArray* cells, int b, int k, int c, int l, float pschisq) {
  // The link lies in two cells, one seen from each end. For bands 0 and 2 these are other index 1
  // of band 0 and other index 0 of band 2.
  MergeCandidate& there = cells->cell(other_band_index(b, c), b, k);
  MergeCandidate& back = cells->cell(other_band_index(c, b), c, l);
  there.cand[0] = l;
  back.cand[0] = k;
  // Both ends carry the same value, so the link ranks the same from whichever end it is reached.
  there.pschisq[0] = back.pschisq[0] = pschisq;
  there.count = back.count = 1;
}

// The group of a seed holds every link of its sources, also where a source
// reached early lists nothing new and one reached later does: a (band 1)
// links b and c; b lists nothing more, c leads on to b2 and a2. The whole
// group has two sources in bands 1 and 2, so b2-a2 (the largest) breaks
// first and c-b2 next; a group missing b2-a2 would break c-b2 and keep
// b2-a2.
TEST_F(ColorlinkGroups, TheWalkListsTheWholeGroup) {
  // All positions are equal, so the y values give no hint; the links and their values come only
  // from the calls below.
  const ColorlinkSources s = column({{0.0, 0.0}, {0.0, 0.0}, {0.0}});
  MergeCandidateArray cells;
  cells.allocate(3, 2);
  link_by_hand(&cells, 0, 0, 1, 0, 1.0f);  // a-b
  link_by_hand(&cells, 0, 0, 2, 0, 1.0f);  // a-c
  link_by_hand(&cells, 2, 0, 1, 1, 2.0f);  // c-b2
  link_by_hand(&cells, 1, 1, 0, 1, 5.0f);  // b2-a2
  ColorlinkTraceIds ids;
  ids.id[0] = 1;
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(excess_linkage_proc(s, ids, &cells), 1);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(links_text(s, cells),
            "1:1->1 1:2->none 1:1->1 1:2->none 2:1->1 2:2->none 2:1->none "
            "2:2->none 3:1->1 3:1->none ");
  // The lines show the order of the walk: the seed, its partners b and c, then b2 reached from c,
  // then a2 reached from b2. Only with a2 listed is the link of 5.0 there to be broken first.
  const std::string expected =
      "\nTRACE:  Band 1, IDNum      1: EXLNK. (seed)"
      "\nTRACE:  Band 2, IDNum      1: EXLNK. (cand.)"
      "\nTRACE:  Band 3, IDNum      1: EXLNK. (cand.)"
      "\nTRACE:  Band 2, IDNum      2: EXLNK. (cand.)"
      "\nTRACE:  Band 1, IDNum      2: EXLNK. (cand.)"
      "\nTRACE:  EXLNK. - Break (Band 1, IDNum      2 - Band 2, IDNum      2):   5.00000";
  // The output must begin with exactly these lines; an extra or repeated candidate before the
  // first break fails here.
  EXPECT_EQ(out.substr(0, expected.size()), expected) << out;
  // With a2 gone, a, b, c and b2 still hold two sources of band 2. Of the links 1.0, 1.0 and 2.0
  // the last is the largest and breaks, leaving a-b and a-c.
  EXPECT_NE(out.find("EXLNK. - Break (Band 2, IDNum      2 - Band 3, IDNum      1):   2.00000"),
            std::string::npos)
      << out;
  // An empty list is allowed and counts as 0.
  EXPECT_EQ(find_max_count(3, {}), 0);
}

}  // namespace
