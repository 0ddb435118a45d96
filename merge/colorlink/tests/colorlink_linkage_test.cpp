// Cross-band linkage and the chi-square in-process, on fields made by hand:
// the chi-square against d^T S^-1 d computed here, the windows, every
// ranking branch, the status test, and the strip search against a literal
// sweep along the long axis.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_chisq.h"
#include "merge/colorlink/colorlink_dump.h"
#include "merge/colorlink/colorlink_linkage.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/seeded_random.h"

namespace {

using skyweave::synth::SeededRandom;

OrlixRecord source(int srcid, double x, double y, double sigma = 0.1, double cov = 0.0) {
  OrlixRecord r;
  r.srcid = srcid;
  r.x = x;
  r.y = y;
  r.var_x = r.var_y = sigma * sigma;
  r.cov_xy = cov;
  r.status = 0;
  return r;
}

ColorlinkSources field(const std::vector<std::vector<OrlixRecord>>& bands) {
  return field_of(bands);
}

struct Linked {
  int result = 0;
  std::string output;
  MergeCandidateArray cells;
};

// Links `s` with the settings as given (windows in pixels), tracing the
// srcids of `trace` (one per band).
Linked link(const ColorlinkSources& s, std::vector<int> trace = {}) {
  ColorlinkTraceIds ids;
  for (std::size_t k = 0; k < trace.size(); ++k) ids.id[k] = trace[k];
  ColorlinkBpru bpru{};
  Linked l;
  l.cells.allocate(s.nbands, s.maxsrc);
  ::testing::internal::CaptureStdout();
  l.result = cross_band_linkage(s, &bpru, ids, &l.cells);
  l.output = ::testing::internal::GetCapturedStdout();
  return l;
}

class ColorlinkLinkage : public ::testing::Test {
 protected:
  void SetUp() override {
    colorlink_reset_settings();
    x_y_window[0] = x_y_window[1] = 1.0;
    var_min = 0.0009;
  }
  void TearDown() override { colorlink_reset_settings(); }
};

// d^T S^-1 d from the cells, in double.
double chi_square(const OrlixRecord& a, const OrlixRecord& b, const BpruCell& r) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  const double sxx = a.var_x + b.var_x + r.var_x, syy = a.var_y + b.var_y + r.var_y;
  const double sxy = a.cov_xy + b.cov_xy + r.cov_xy;
  const double det = sxx * syy - sxy * sxy;
  return (syy * dx * dx + sxx * dy * dy - 2 * sxy * dx * dy) / det;
}

TEST_F(ColorlinkLinkage, ChiSquareIsTheFullCovarianceForm) {
  struct Case {
    OrlixRecord seed, cand;
    BpruCell bpru;
  };
  const std::vector<Case> cases = {
      {source(1, 0, 0, 0.2, 0.02), source(2, 0.3, -0.2, 0.1, -0.005), {}},
      {source(1, 0, 0, 0.2, -0.03), source(2, 0.3, 0.25, 0.3, -0.05), {}},
      {source(1, 5, 5, 0.1, 0.0),
       source(2, 5.2, 4.9, 0.1, 0.0),
       {0.01 / 1.44, 0.04 / 1.44, -0.0025 / 1.44}},
  };
  for (const Case& c : cases) {
    ColorlinkBpru bpru{};
    bpru[0][4] = bpru[4][0] = c.bpru;
    float chisq = 0, pschisq = 0;
    calculate_chi_squared(0, 4, &bpru, position_of(c.seed), position_of(c.cand), &chisq, &pschisq);
    const double expected = chi_square(c.seed, c.cand, c.bpru);
    EXPECT_NEAR(chisq, expected, 1e-5 * expected);
    EXPECT_FLOAT_EQ(pschisq, static_cast<float>(chisq * 1.00001));
  }
}

TEST_F(ColorlinkLinkage, SingularSumsTakeTheFallback) {
  // Equal, fully correlated errors: det 0, so (dx^2 + dy^2) / max(Sxx, Syy).
  float chisq = 0, pschisq = 0;
  ::testing::internal::CaptureStdout();
  calculate_chi_squared(0, 1, nullptr, position_of(source(1, 0, 0, 0.1, 0.01)),
                        position_of(source(2, 0.3, 0.4, 0.1, 0.01)), &chisq, &pschisq);
  std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NEAR(chisq, 0.25 / 0.02, 1e-4);
  EXPECT_EQ(div_by_zero_count[0], 1);
  EXPECT_NE(out.find("Denominator too small during chi-square calculation."), std::string::npos)
      << out;
  EXPECT_NE(out.find("[seed_id = 1 (band 1), cand_id = 2 (band 2)]"), std::string::npos) << out;
  // Both sums below SigMin^2: over SigMin^2, with the second warning.
  ::testing::internal::CaptureStdout();
  calculate_chi_squared(0, 1, nullptr, position_of(source(1, 0, 0, 0.001)),
                        position_of(source(2, 0.03, 0.04, 0.001)), &chisq, &pschisq);
  out = ::testing::internal::GetCapturedStdout();
  EXPECT_NEAR(chisq, 0.0025 / 0.0009, 1e-4);
  EXPECT_EQ(div_by_zero_count[1], 1);
  EXPECT_EQ(warning_flag_proc, -1);
  EXPECT_NE(out.find("Denominator too small during alt. chi-square calculation."),
            std::string::npos)
      << out;
}

TEST_F(ColorlinkLinkage, WindowEdgesAreStrict) {
  // y is the long axis; candidates exactly one half-width away along
  // either axis are not examined, and one ahead ends the scan.
  const ColorlinkSources s =
      field({{source(1, 10, 10)},
             {source(2, 11, 10), source(3, 10, 10.5), source(4, 10, 11), source(5, 10.2, 11.0)}});
  const Linked l = link(s, {1, 0});
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.output.find("IDNum      2: CAND."), std::string::npos) << l.output;
  EXPECT_NE(l.output.find("IDNum      3: CAND."), std::string::npos) << l.output;
  EXPECT_EQ(l.output.find("IDNum      4: CAND."), std::string::npos) << l.output;
  EXPECT_EQ(l.output.find("IDNum      5: CAND."), std::string::npos) << l.output;
  EXPECT_EQ(l.cells.cell(0, 0, 0).count, 1);
}

// The cell of the seed (band 0, source 0) toward band 1 after linking it
// with candidates at these y offsets (x 0), with sigma 0.1 each.
MergeCandidate seed_cell(const std::vector<double>& offsets, std::string* out = nullptr) {
  std::vector<OrlixRecord> cands;
  for (std::size_t k = 0; k < offsets.size(); ++k)
    cands.push_back(source(10 + static_cast<int>(k), 0, offsets[k]));
  const ColorlinkSources s = field({{source(1, 0, 0)}, cands});
  Linked l = link(s, {1, 0});
  if (out != nullptr) *out = l.output;
  return l.cells.cell(0, 0, 0);
}

std::vector<int> slots(const MergeCandidate& c) { return {c.cand[0], c.cand[1], c.cand[2]}; }

TEST_F(ColorlinkLinkage, RankingBranches) {
  threshold[0] = 36.0f;
  threshold[1] = 36.0f;
  std::string out;
  // Offsets in sorted order; chi-square = offset^2 / 0.02.
  MergeCandidate c = seed_cell({0.2}, &out);  // count 1
  EXPECT_EQ(slots(c), (std::vector<int>{0, -999, -999}));
  EXPECT_NE(out.find("PASS   (    2.00     2.00) 1st match\n"), std::string::npos) << out;
  c = seed_cell({0.1, 0.2});  // the second is worse: 2nd match
  EXPECT_EQ(slots(c), (std::vector<int>{0, 1, -999}));
  c = seed_cell({0.3, 0.2}, &out);  // the second is better: 1st match/demote
  EXPECT_EQ(slots(c), (std::vector<int>{1, 0, -999}));
  EXPECT_NE(out.find(" 1st match/demote 10\n"), std::string::npos) << out;
  c = seed_cell({0.1, 0.3, 0.2}, &out);  // third between: 2nd match/demote
  EXPECT_EQ(slots(c), (std::vector<int>{0, 2, 1}));
  c = seed_cell({0.2, 0.3, 0.1}, &out);  // third best: 1st match/demote of both
  EXPECT_EQ(slots(c), (std::vector<int>{2, 0, 1}));
  EXPECT_NE(out.find(" 1st match/demote 10 & 11\n"), std::string::npos) << out;
  c = seed_cell({0.1, 0.2, 0.4, 0.3}, &out);  // 3rd match/demote old 3rd
  EXPECT_EQ(slots(c), (std::vector<int>{0, 1, 3}));
  EXPECT_NE(out.find(" 3rd match/demote old 3rd\n"), std::string::npos) << out;
  c = seed_cell({0.1, 0.2, 0.3, 0.4, 0.5}, &out);  // 4th+ ignored, count rises
  EXPECT_EQ(slots(c), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(c.count, 5);
  EXPECT_NE(out.find(" 4th+ match (ignored)\n"), std::string::npos) << out;
  c = seed_cell({-0.2, 0.2});  // equal pschisq: the one scanned first keeps slot 0
  EXPECT_EQ(slots(c), (std::vector<int>{0, 1, -999}));
  c = seed_cell({0.1, 0.9});  // chisq 40.5 >= 36: fails, count unchanged
  EXPECT_EQ(c.count, 1);
}

TEST_F(ColorlinkLinkage, ConfusedFirstChoiceIsDetachedByASecond) {
  threshold[1] = 4.0f;
  std::string out;
  MergeCandidate c = seed_cell({0.5}, &out);  // pschisq 12.5 >= 4 kept while alone
  EXPECT_EQ(slots(c), (std::vector<int>{0, -999, -999}));
  c = seed_cell({0.5, 0.2}, &out);  // detached; the new one (2.0 < 4) takes slot 0
  EXPECT_EQ(slots(c), (std::vector<int>{1, -999, -999}));
  EXPECT_NE(out.find("FAIL confused test (prev. 1st match detached)\nTRACE:                        "
                     "PASS confused test (new 1st match)\n"),
            std::string::npos)
      << out;
  c = seed_cell({0.5, 0.6}, &out);  // both confused: none kept
  EXPECT_EQ(slots(c), (std::vector<int>{-999, -999, -999}));
  EXPECT_EQ(c.count, 2);
}

TEST_F(ColorlinkLinkage, OtherSideCountsAndStatusTest) {
  ColorlinkSources s = field({{source(1, 0, 0), source(2, 0, 0.1)}, {source(3, 0, 0.05)}});
  Linked l = link(s);
  EXPECT_EQ(l.cells.cell(0, 1, 0).count, 2) << "npmch: band 2's source sees both";
  status_check_flag = 1;
  status_threshold = 3;
  s.orlix_at(0, 0).status = 1;  // measure 4 > 3: not examined
  l = link(s);
  EXPECT_EQ(l.cells.cell(0, 1, 0).count, 1);
  // Flag 2: |T[candidate status + 3] - (seed status + 3)|, T[3] = 6.
  status_check_flag = 2;
  status_threshold = 0;
  s.orlix_at(0, 0).status = 3;  // seed 1: |6 - 6| = 0 passes
  s.orlix_at(1, 0).status = 0;  // seed 2: |6 - 3| = 3 fails
  s.orlix_at(0, 1).status = 0;  // as a seed: |T[6] - 3| and |T[3] - 3| fail
  l = link(s);
  ASSERT_EQ(l.result, 1);
  EXPECT_EQ(l.cells.cell(0, 0, 0).count, 1);
  EXPECT_EQ(l.cells.cell(0, 0, 1).count, 0);
  EXPECT_EQ(l.cells.cell(0, 1, 0).count, 0);
  s.orlix_at(0, 1).status = 4;
  l = link(s);
  EXPECT_EQ(l.result, 0);
  EXPECT_NE(l.output.find("Unknown status value: 4"), std::string::npos) << l.output;
}

// The linkage as the documentation gives it: a sweep along the long axis
// from a start that only moves forward.
void literal_sweep(const ColorlinkSources& s, MergeCandidateArray* cells) {
  ColorlinkBpru bpru{};
  for (int g = 0; g < s.nbands; ++g) {
    int start[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int h = 0; h < s.nsrc[g]; ++h) {
      const OrlixRecord& seed = s.orlix_at(h, g);
      for (int t = 0; t < s.nbands; ++t) {
        if (t == g) continue;
        bool first = true;
        for (int b = start[t]; b < s.nsrc[t]; ++b) {
          const OrlixRecord& cand = s.orlix_at(b, t);
          const double d = cand.y - seed.y;
          if (std::fabs(d) < x_y_window[1]) {
            if (first) {
              start[t] = b;
              first = false;
            }
            if (!(std::fabs(cand.x - seed.x) < x_y_window[0])) continue;
            float chisq, pschisq;
            calculate_chi_squared(abs_band[g], abs_band[t], &bpru, position_of(seed),
                                  position_of(cand), &chisq, &pschisq);
            int flag = 0;
            check_merge_threshold(b, chisq, pschisq, &cells->cell(other_band_index(g, t), g, h),
                                  &flag);
          } else if (d >= x_y_window[1]) {
            break;
          }
        }
      }
    }
  }
}

bool same_cell(const MergeCandidate& a, const MergeCandidate& b) {
  if (a.count != b.count) return false;
  for (int k = 0; k < 3; ++k)
    if (a.cand[k] != b.cand[k] || a.chisq[k] != b.chisq[k] || a.pschisq[k] != b.pschisq[k])
      return false;
  return true;
}

TEST_F(ColorlinkLinkage, StripSearchMeetsTheCellsOfTheSweep) {
  SeededRandom random(79);
  for (int f = 0; f < 50; ++f) {
    const int nbands = 2 + f % 3;
    std::vector<std::vector<OrlixRecord>> bands(nbands);
    int id = 1;
    for (auto& band : bands) {
      const int n = 1 + static_cast<int>(random.uniform() * 200);
      for (int k = 0; k < n; ++k) {
        // Coordinates on a 0.25 px grid: ties on y and pairs exactly on the window.
        const double x = std::floor(random.uniform(0, 40)) * 0.25;
        const double y = std::floor(random.uniform(0, 80)) * 0.25;
        band.push_back(source(id++, x, y, random.uniform(0.05, 0.35), 0.0));
      }
      std::stable_sort(band.begin(), band.end(),
                       [](const OrlixRecord& a, const OrlixRecord& b) { return a.y < b.y; });
    }
    const ColorlinkSources s = field(bands);
    const Linked l = link(s);
    MergeCandidateArray sweep;
    sweep.allocate(s.nbands, s.maxsrc);
    literal_sweep(s, &sweep);
    for (int o = 0; o < nbands - 1; ++o)
      for (int b = 0; b < nbands; ++b)
        for (int k = 0; k < s.nsrc[b]; ++k)
          ASSERT_TRUE(same_cell(l.cells.cell(o, b, k), sweep.cell(o, b, k)))
              << "field " << f << " cell " << o << "," << b << "," << k;
  }
}

TEST(ColorlinkDumpSort, StableSortEqualsTheBubbleSort) {
  SeededRandom random(104);
  std::vector<DumpEntry> entries(10000);
  for (std::size_t k = 0; k < entries.size(); ++k) {
    entries[k].srcid = static_cast<int>(random.uniform() * 500);
    entries[k].pbnd = static_cast<int>(k);
  }
  std::vector<DumpEntry> bubble = entries;
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t k = 1; k < bubble.size(); ++k) {
      if (bubble[k - 1].srcid > bubble[k].srcid) {
        std::swap(bubble[k - 1], bubble[k]);
        swapped = true;
      }
    }
  }
  sort_dump_data(&entries);
  for (std::size_t k = 0; k < entries.size(); ++k) ASSERT_EQ(entries[k].pbnd, bubble[k].pbnd) << k;
}

}  // namespace
