// Position refinement in process: the merged position against the
// inverse-covariance mean computed here, its covariance against the true
// scatter, the cases of seeds, members and cut links, the determinant
// limit, the confusion characters and the sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "merge/colorlink/colorlink_refine.h"
#include "merge/colorlink/colorlink_settings.h"
#include "merge/colorlink/tests/colorlink_fields.h"
#include "synth/seeded_random.h"

namespace {

using skyweave::synth::SeededRandom;

OrlixRecord record(int id, double x, double y, double vxx, double vyy, double vxy) {
  OrlixRecord r;
  r.srcid = id;
  r.x = x;
  r.y = y;
  r.var_x = vxx;
  r.var_y = vyy;
  r.cov_xy = vxy;
  return r;
}

// Links (b,k) <-> (c,e) both ways, as the chain step leaves them.
void link(MergeCandidateArray* cells, int b, int k, int c, int e) {
  cells->cell(other_band_index(b, c), b, k).cand[0] = e;
  cells->cell(other_band_index(c, b), c, e).cand[0] = k;
  ++cells->cell(other_band_index(b, c), b, k).count;
  ++cells->cell(other_band_index(c, b), c, e).count;
}

struct Field {
  ColorlinkSources sources;
  MergeCandidateArray cells;
  ColorlinkMerged merged;
  explicit Field(const std::vector<std::vector<OrlixRecord>>& bands) : sources(field_of(bands)) {
    colorlink_reset_settings();
    project = 1;
    long_axis = 1;
    for (int b = 0; b < sources.nbands; ++b) abs_band[b] = b;
    cells.allocate(sources.nbands, sources.maxsrc);
  }
  int refine() {
    ColorlinkTraceIds trace;
    return position_refinement(trace, &sources, &cells, &merged);
  }
};

// The weighted mean of two positions, written out from the inverses.
void weighted_mean(const OrlixRecord& a, const OrlixRecord& b, double out[5]) {
  const double da = a.var_x * a.var_y - a.cov_xy * a.cov_xy;
  const double db = b.var_x * b.var_y - b.cov_xy * b.cov_xy;
  const double wxx = a.var_y / da + b.var_y / db, wyy = a.var_x / da + b.var_x / db;
  const double wxy = -a.cov_xy / da - b.cov_xy / db;
  const double dw = wxx * wyy - wxy * wxy;
  const double vxx = wyy / dw, vyy = wxx / dw, vxy = -wxy / dw;
  const double bx = (a.var_y * a.x - a.cov_xy * a.y) / da + (b.var_y * b.x - b.cov_xy * b.y) / db;
  const double by = (a.var_x * a.y - a.cov_xy * a.x) / da + (b.var_x * b.y - b.cov_xy * b.x) / db;
  out[0] = vxx * bx + vxy * by;
  out[1] = vxy * bx + vyy * by;
  out[2] = vxx;
  out[3] = vyy;
  out[4] = vxy;
}

TEST(ColorlinkRefine, MergedPositionIsTheInverseCovarianceMean) {
  struct Case {
    OrlixRecord a, b;
  };
  const std::vector<Case> cases = {
      {record(1, 10.0, 20.0, 0.04, 0.01, 0.01), record(2, 10.2, 19.9, 0.0225, 0.0625, -0.02)},
      {record(1, 5.0, 5.0, 0.01, 0.01, 0.0), record(2, 5.2, 4.8, 0.01, 0.01, 0.0)},
      {record(1, 0.0, 0.0, 0.09, 0.09, 0.05), record(2, 0.3, -0.1, 0.01, 0.04, 0.015)}};
  for (const Case& c : cases) {
    Field f({{c.a}, {c.b}});
    link(&f.cells, 0, 0, 1, 0);
    ASSERT_EQ(f.refine(), 1);
    ASSERT_EQ(f.merged.list.size(), 1u);
    double want[5];
    weighted_mean(c.a, c.b, want);
    const MergedSource& m = f.merged.list[0];
    EXPECT_NEAR(m.x, want[0], 1e-12);
    EXPECT_NEAR(m.y, want[1], 1e-12);
    EXPECT_NEAR(m.sigma_x, std::sqrt(want[2]), 1e-12);
    EXPECT_NEAR(m.sigma_y, std::sqrt(want[3]), 1e-12);
    EXPECT_NEAR(m.sigma_xy, want[4] < 0 ? -std::sqrt(-want[4]) : std::sqrt(want[4]), 1e-12);
    EXPECT_EQ(f.merged.absorbed, 1);
    EXPECT_EQ(std::string(m.cnf, 2), "11");
  }
  // Equal covariances: the mean, and half of each variance.
  Field f({{record(1, 5.0, 5.0, 0.01, 0.04, 0.01)}, {record(2, 5.2, 4.8, 0.01, 0.04, 0.01)}});
  link(&f.cells, 0, 0, 1, 0);
  ASSERT_EQ(f.refine(), 1);
  EXPECT_NEAR(f.merged.list[0].x, 5.1, 1e-12);
  EXPECT_NEAR(f.merged.list[0].y, 4.9, 1e-12);
  EXPECT_NEAR(f.merged.list[0].sigma_x, std::sqrt(0.005), 1e-12);
  EXPECT_NEAR(f.merged.list[0].sigma_y, std::sqrt(0.02), 1e-12);
  EXPECT_NEAR(f.merged.list[0].sigma_xy, std::sqrt(0.005), 1e-12);
}

// Isolated true pairs without registration jitter: the error of the merged
// position, in the merged covariance's metric, is chi-square with 2
// degrees of freedom.
TEST(ColorlinkRefine, MergedCovarianceMatchesTheScatter) {
  SeededRandom random(8101);
  const int n = 10000;
  std::vector<std::vector<OrlixRecord>> bands(2);
  std::vector<double> tx, ty;
  for (int k = 0; k < n; ++k) {
    tx.push_back(30.0 * k);
    ty.push_back(30.0 * k);
    for (int b = 0; b < 2; ++b) {
      const double sx = random.uniform(0.05, 0.3), sy = random.uniform(0.05, 0.3);
      const double rho = random.uniform(-0.7, 0.7);
      const double g1 = random.gaussian(), g2 = random.gaussian();
      const double dx = sx * g1, dy = sy * (rho * g1 + std::sqrt(1 - rho * rho) * g2);
      bands[b].push_back(record(k + 1, tx[k] + dx, ty[k] + dy, sx * sx, sy * sy, rho * sx * sy));
    }
  }
  Field f(bands);
  for (int k = 0; k < n; ++k) link(&f.cells, 0, k, 1, k);
  ASSERT_EQ(f.refine(), 1);
  ASSERT_EQ(f.merged.list.size(), static_cast<std::size_t>(n));
  double sum = 0.0;
  for (const MergedSource& m : f.merged.list) {
    const int k = f.sources.orlix_at(m.member[0], 0).srcid - 1;
    const double vxy = m.sigma_xy < 0 ? -m.sigma_xy * m.sigma_xy : m.sigma_xy * m.sigma_xy;
    const double vxx = m.sigma_x * m.sigma_x, vyy = m.sigma_y * m.sigma_y;
    const double det = vxx * vyy - vxy * vxy;
    const double dx = m.x - tx[k], dy = m.y - ty[k];
    sum += (vyy * dx * dx - 2 * vxy * dx * dy + vxx * dy * dy) / det;
  }
  EXPECT_NEAR(sum / n, 2.0, 4.0 * 2.0 / std::sqrt(n));
}

// A seed linked into bands 3 and 4 only starts its merged source with the
// member of band 3, whose own link into 4 is spent; the last band seeds
// nothing but keeps its characters.
TEST(ColorlinkRefine, SeedSkipsUnlinkedBandsAndCutsTheMembersLinks) {
  const OrlixRecord r = record(1, 1.0, 1.0, 0.01, 0.01, 0.0);
  Field f({{r}, {record(7, 90.0, 90.0, 0.01, 0.01, 0.0)}, {r}, {r}});
  link(&f.cells, 0, 0, 2, 0);
  link(&f.cells, 0, 0, 3, 0);
  link(&f.cells, 2, 0, 3, 0);
  ASSERT_EQ(f.refine(), 1);
  ASSERT_EQ(f.merged.list.size(), 1u);
  const MergedSource& m = f.merged.list[0];
  EXPECT_EQ(std::vector<int>(m.member, m.member + 4), (std::vector<int>{0, kNoMember, 0, 0}));
  EXPECT_EQ(f.merged.absorbed, 2);
  EXPECT_EQ(f.cells.cell(2, 2, 0).cand[0], kNoCandidate);
  // cnf: band b's characters at 3b .. 3b + 2.
  EXPECT_EQ(std::string(m.cnf, 12), "011" "000" "101" "101");
  EXPECT_EQ(f.sources.orlix_at(0, 1).merged, 0);

  // The last band: a link toward an earlier band that is not returned
  // seeds nothing; 12 candidates show 'X'.
  Field g({{record(1, 1.0, 1.0, 0.01, 0.01, 0.0)}, {record(2, 1.0, 1.0, 0.01, 0.01, 0.0)}});
  g.cells.cell(0, 1, 0).cand[0] = 0;
  g.cells.cell(0, 1, 0).count = 12;
  g.cells.cell(0, 0, 0).count = 3;
  ASSERT_EQ(g.refine(), 1);
  EXPECT_TRUE(g.merged.list.empty());
  EXPECT_EQ(g.sources.orlix_at(0, 0).cnf[0], '3');
  EXPECT_EQ(g.sources.orlix_at(0, 1).cnf[0], '0');  // it had a link: left as read
  g.cells.cell(0, 1, 0).cand[0] = kNoCandidate;
  ASSERT_EQ(g.refine(), 1);
  EXPECT_EQ(g.sources.orlix_at(0, 1).cnf[0], 'X');
  EXPECT_EQ(confusion_char(9), '9');
  EXPECT_EQ(confusion_char(10), 'X');
}

TEST(ColorlinkRefine, DeterminantAtEpsilonFails) {
  colorlink_reset_settings();
  double ixx, iyy, ixy;
  testing::internal::CaptureStdout();
  EXPECT_EQ(calc_inv(1.0, epsilon, 0.0, &ixx, &iyy, &ixy), 0);
  EXPECT_EQ(calc_inv(-1.0, 1.0, 0.0, &ixx, &iyy, &ixy), 0);  // signed: a negative determinant too
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out.rfind("\n* * * E R R O R:  Unexpected determinant (less than EPSILON) encountered"
                      "\n                  during position refinement -"
                      "\n                  x_pos_err = 1     y_pos_err = 1e-12",
                      0),
            0u)
      << out;
  EXPECT_EQ(calc_inv(1.0, 2.0 * epsilon, 0.0, &ixx, &iyy, &ixy), 1);
  colorlink_reset_settings();
}

// The Part's sort swaps neighbours on a strictly greater coordinate.
std::vector<MergedSource> bubble_sorted(std::vector<MergedSource> v) {
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (std::size_t i = 0; i + 1 < v.size(); ++i) {
      if (v[i].y > v[i + 1].y) {
        std::swap(v[i], v[i + 1]);
        swapped = true;
      }
    }
  }
  return v;
}

TEST(ColorlinkRefine, StableSortEqualsTheBubbleSortWithTies) {
  colorlink_reset_settings();
  long_axis = 1;
  SeededRandom random(8102);
  std::vector<MergedSource> v(10000);
  for (std::size_t k = 0; k < v.size(); ++k) {
    v[k].y = std::floor(random.uniform(0.0, 500.0));  // many ties
    v[k].member[0] = static_cast<int>(k);
  }
  const std::vector<MergedSource> want = bubble_sorted(v);
  sort_merged_sources(&v);
  for (std::size_t k = 0; k < v.size(); ++k) ASSERT_EQ(v[k].member[0], want[k].member[0]) << k;
  colorlink_reset_settings();
}

}  // namespace
