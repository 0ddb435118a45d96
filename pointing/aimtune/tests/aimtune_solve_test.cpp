// Weights, normal equations, the sparse solution and the covariance, in
// process, against the test's own dense least squares.
#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <random>
#include <string>
#include <vector>

#include "pointing/aimtune/aimtune_solution.h"
#include "support/solver/dense_solver.h"

namespace {

// One accepted pair: a and b are frame indices from 0, and each row of xy is one match seen from
// both frames, side a first.
struct Pair {
  int a, b;
  // Matches: positions in the reference plane.
  std::vector<std::array<double, 4>> xy;  // xa, ya, xb, yb
};

// A hand-made system: images with reference points, accepted pairs with
// their reference-plane matches (all uncertainties 0.1 px), the reference
// frame and, optionally, header uncertainties giving priors.
struct System {
  AimtuneParams params;
  AimtuneFiles files;
  AimtuneImages images;
  AimtuneMatch match;
  AimtuneSolution solution;
  AimtuneSolver solver;
  AimtuneStatus status;
  // The unflattened pairs stay here so that a test can sum the same matches again by hand or
  // densely.
  std::vector<Pair> pairs;

  // Puts frame i at (30 i, 5 i) in the reference plane and flattens the pairs into the parallel
  // arrays the solver reads. crder is in degrees for both axes, with 100 times as much for the
  // twist. The pixels made here are one arcsec wide, so 1/3600 means a prior of one pixel, and 0
  // gives no prior.
  System(int n, int ref, std::vector<Pair> given, double crder = 0) : pairs(std::move(given)) {
    aimtune_init_constants(&params, &files, &status);
    images.image_count = n;
    solution.ref_index = ref;
    for (int i = 0; i < n; ++i) {
      solution.crval_x.push_back(30.0 * i);
      solution.crval_y.push_back(5.0 * i);
      images.crder1[static_cast<std::size_t>(i)] = crder;
      images.crder2[static_cast<std::size_t>(i)] = crder;
      images.uncrtpa[static_cast<std::size_t>(i)] = crder * 100;
      char c1[] = "RA---TAN", c2[] = "DEC--TAN";
      solution.wcs.emplace_back(wcskinit(100, 100, c1, c2, 50, 50, 150, 2, nullptr, -1 / 3600.0,
                                         1 / 3600.0, 0, 2000, 2000.0));
    }
    for (const Pair& p : pairs) {
      match.pair_a.push_back(p.a), match.pair_b.push_back(p.b);
      match.pair_nmatch.push_back(static_cast<int>(p.xy.size()));
      // First and last indices are inclusive: pairs of 3 and 6 matches get 0 to 2 and 3 to 8. The
      // first index has to be taken before the matches are appended, the last one after.
      match.pair_first.push_back(static_cast<int>(match.xa.size()));
      for (const auto& m : p.xy) {
        match.xa.push_back(m[0]), match.ya.push_back(m[1]);
        match.xb.push_back(m[2]), match.yb.push_back(m[3]);
        for (auto* d : {&match.dxa, &match.dya, &match.dxb, &match.dyb}) d->push_back(0.1);
      }
      match.pair_last.push_back(static_cast<int>(match.xa.size()) - 1);
      match.correlated_flag[static_cast<std::size_t>(p.a)] = "T";
      match.correlated_flag[static_cast<std::size_t>(p.b)] = "T";
    }
    match.npairs = static_cast<int>(pairs.size());
  }

  // The weights come first because the matrix adds them to its diagonal. The captured text
  // replaces what an earlier call left in output.
  void build() {
    testing::internal::CaptureStdout();
    aimtune_apriori_weights(params, &images, files, solution, &solver, &status);
    aimtune_compute_matrix(images, files, solution, &match, &status, &solver);
    output = testing::internal::GetCapturedStdout();
  }
  // Starts the chain again from the weights, so a test may call build(), look at the matrix and
  // then call this.
  void solve() {
    build();
    testing::internal::CaptureStdout();
    aimtune_compute_tangentshifts(images, files, &solution, &match, &status, &solver);
    // Any nonzero status skips the covariance: a failure code, but also the 1 that asks for a
    // second pass.
    if (status.code == 0) aimtune_compute_covariance(images, &solution, match, &status, &solver);
    output += testing::internal::GetCapturedStdout();
  }
  std::string output;
};

// Matches of frames a and b whose true offsets are (t, X, Y) per frame.
Pair observed(int a, int b, const std::vector<std::array<double, 3>>& truth,
              const std::vector<double>& cx, const std::vector<double>& cy, std::mt19937* random,
              int count = 6) {
  // The noise is half the 0.1 px that System declares, so real errors tend to stay well inside the
  // formal ones.
  std::normal_distribution<double> noise(0.0, 0.05);
  std::uniform_real_distribution<double> where(-40.0, 40.0);
  Pair p{a, b, {}};
  for (int k = 0; k < count; ++k) {
    // Points scatter up to 40 px per axis around the midpoint of the two frames, which gives each
    // frame a lever arm to measure its twist with.
    const double sx = (cx[a] + cx[b]) / 2 + where(*random), sy = (cy[a] + cy[b]) / 2 + where(*random);
    // Observed positions before each frame's correction: the inverse of the model.
    auto seen = [&](int f) {
      // The model takes x to x - t (y - cy) + X and y to y + t (x - cx) + Y. It is undone here to
      // first order, with the true position in the twist term. What is left over is about t
      // squared times the arm: 0.0001 px for 0.001 rad and 85 px.
      const auto& [t, X, Y] = truth[static_cast<std::size_t>(f)];
      return std::array<double, 2>{sx + t * (sy - cy[f]) - X + noise(*random),
                                   sy - t * (sx - cx[f]) - Y + noise(*random)};
    };
    const auto pa = seen(a), pb = seen(b);
    p.xy.push_back({pa[0], pa[1], pb[0], pb[1]});
  }
  return p;
}

TEST(AimtuneSolve, TwoFramesGiveSevenEntriesOfTheHandSums) {
  System s(2, 0, {Pair{0, 1, {{{10, 20, 11, 19}}, {{40, 5, 41.5, 4}}, {{25, 30, 24, 31}}}}});
  // With the priors off, the diagonal holds nothing but the sums over the matches.
  s.params.use_apriori_unc = 0;
  s.build();
  ASSERT_EQ(s.status.code, 0) << s.output;
  // Frame 1 is side B; u = yb - cy, v = xb - cx, V = 0.02 on both axes.
  double uu = 0, su = 0, sv = 0, inv = 0, psia = 0, psib = 0, psic = 0;
  // For the first match u = 19 - 5 = 14 and v = 11 - 30 = -19. So uu gains (196 + 361) / 0.02 =
  // 27850, psia loses (-14 + 19) / 0.02 = 250, psib loses 50 and psic gains 50.
  for (const auto& m : s.pairs[0].xy) {
    const double u = m[3] - 5.0, v = m[2] - 30.0, V = 0.1 * 0.1 + 0.1 * 0.1;
    uu += u * u / V + v * v / V, su += u / V, sv += v / V, inv += 1 / V;
    psia -= u * (m[0] - m[2]) / V + v * (m[3] - m[1]) / V;
    psib -= (m[2] - m[0]) / V, psic -= (m[3] - m[1]) / V;
  }
  // Compressed columns: the twist column has three entries, the X and Y columns two each, the
  // twist and their own diagonal. X and Y share no entry because the x residual does not depend on
  // Y, nor the y residual on X.
  EXPECT_EQ(s.solver.Ap, (std::vector<int>{0, 3, 5, 7}));
  EXPECT_EQ(s.solver.Ai, (std::vector<int>{0, 1, 2, 0, 1, 0, 2}));
  // Athetam, Bthetam, Cthetam, AXm, BXm, AYm, CYm; then PSIA, PSIB, PSIC.
  const std::vector<double> entries = {uu, -su, sv, -su, inv, sv, inv};
  const std::vector<double> rhs = {psia, psib, psic};
  for (std::size_t e = 0; e < 7; ++e) EXPECT_NEAR(s.solver.Ax[e], entries[e], 1e-9 * std::fabs(entries[e]));
  for (std::size_t e = 0; e < 3; ++e) EXPECT_NEAR(s.solver.right_side[e], rhs[e], 1e-9 * std::fabs(rhs[e]) + 1e-12);
}

// The dense normal equations of the same model, assembled from the
// matches, with the priors once per pair: N x = r.
void dense_system(const System& s, int u, std::vector<double>* n, std::vector<double>* r) {
  n->assign(static_cast<std::size_t>(9 * u * u), 0.0);
  r->assign(static_cast<std::size_t>(3 * u), 0.0);
  // A frame without a slot, such as the reference, gives -1. Its derivatives are then left out,
  // which holds it at zero.
  auto slot = [&](int f) {
    for (int k = 0; k < u; ++k) if (s.solver.slot_frame[static_cast<std::size_t>(k)] == f) return k;
    return -1;
  };
  for (const Pair& p : s.pairs) {
    for (const auto& m : p.xy) {
      // Derivatives of rx and ry by the 3u unknowns, and the residuals at 0.
      std::vector<double> jx(static_cast<std::size_t>(3 * u), 0.0), jy(jx);
      for (int side = 0; side < 2; ++side) {
        const int f = side == 0 ? p.a : p.b, k = slot(f);
        if (k < 0) continue;
        // Residuals are side a minus side b, so the derivatives of side b change sign.
        const double sign = side == 0 ? 1 : -1;
        const double x = side == 0 ? m[0] : m[2], y = side == 0 ? m[1] : m[3];
        jx[static_cast<std::size_t>(3 * k)] = -sign * (y - s.solution.crval_y[static_cast<std::size_t>(f)]);
        jx[static_cast<std::size_t>(3 * k + 1)] = sign;
        jy[static_cast<std::size_t>(3 * k)] = sign * (x - s.solution.crval_x[static_cast<std::size_t>(f)]);
        jy[static_cast<std::size_t>(3 * k + 2)] = sign;
      }
      const double rx = m[0] - m[2], ry = m[1] - m[3], v = 0.02;
      for (int i = 0; i < 3 * u; ++i) {
        for (int j = 0; j < 3 * u; ++j) {
          (*n)[static_cast<std::size_t>(j * 3 * u + i)] +=
              (jx[static_cast<std::size_t>(i)] * jx[static_cast<std::size_t>(j)] +
               jy[static_cast<std::size_t>(i)] * jy[static_cast<std::size_t>(j)]) / v;
        }
        (*r)[static_cast<std::size_t>(i)] -= (jx[static_cast<std::size_t>(i)] * rx + jy[static_cast<std::size_t>(i)] * ry) / v;
      }
    }
    // This sits inside the pair loop on purpose: a frame gets its weights once for each pair it is
    // in. Frame 1 of the nine-frame test pairs with 0, 2, 3 and 4, so its weights count four
    // times.
    for (int f : {p.a, p.b}) {
      const int k = slot(f);
      if (k < 0) continue;
      const auto w = static_cast<std::size_t>(f);
      const double weights[3] = {s.solver.weight_t[w], s.solver.weight_x[w], s.solver.weight_y[w]};
      for (int d = 0; d < 3; ++d) (*n)[static_cast<std::size_t>((3 * k + d) * 3 * u + 3 * k + d)] += weights[d];
    }
  }
}

TEST(AimtuneSolve, SparseSolutionAndCovarianceEqualTheDenseOnes) {
  for (double crder : {0.0, 1.0 / 3600.0}) {
    SCOPED_TRACE(crder);
    std::mt19937 random(5);
    std::normal_distribution<double> shift(0.0, 1.0), twist(0.0, 0.05 * 0.017453292519943295);
    const int n = 9;
    std::vector<std::array<double, 3>> truth(n);
    // Frame 0 is the reference and keeps a zero truth, so solved shifts can be compared with the
    // truth directly.
    for (int i = 1; i < n; ++i) truth[static_cast<std::size_t>(i)] = {twist(random), shift(random), shift(random)};
    std::vector<double> cx, cy;
    for (int i = 0; i < n; ++i) cx.push_back(30.0 * i), cy.push_back(5.0 * i);
    std::vector<Pair> pairs;
    for (int i = 0; i < n; ++i) {
      // Each frame pairs with at most the next three, 21 pairs of the 36 possible, which leaves
      // real gaps in the matrix.
      for (int j = i + 1; j < n && j <= i + 3; ++j) pairs.push_back(observed(i, j, truth, cx, cy, &random));
    }
    System s(n, 0, pairs, crder);
    s.build();
    ASSERT_EQ(s.status.code, 0);
    const int u = static_cast<int>(s.solver.slot_frame.size());
    ASSERT_EQ(u, n - 1);
    // The stored matrix: 3u + 1 pointers, rows rising, no X-Y entry, symmetric.
    ASSERT_EQ(s.solver.Ap.size(), static_cast<std::size_t>(3 * u + 1));
    // The sparse matrix is unfolded into full column storage. Entries it lacks stay 0 and are
    // compared too, so a dropped one shows as a mismatch.
    std::vector<double> stored(static_cast<std::size_t>(9 * u * u), 0.0);
    for (int c = 0; c < 3 * u; ++c) {
      for (int e = s.solver.Ap[static_cast<std::size_t>(c)]; e < s.solver.Ap[static_cast<std::size_t>(c) + 1]; ++e) {
        const int row = s.solver.Ai[static_cast<std::size_t>(e)];
        if (e > s.solver.Ap[static_cast<std::size_t>(c)]) {
          EXPECT_GT(row, s.solver.Ai[static_cast<std::size_t>(e) - 1]);
        }
        EXPECT_FALSE((row % 3 == 1 && c % 3 == 2) || (row % 3 == 2 && c % 3 == 1));
        stored[static_cast<std::size_t>(c * 3 * u + row)] = s.solver.Ax[static_cast<std::size_t>(e)];
      }
    }
    std::vector<double> dense, rhs;
    dense_system(s, u, &dense, &rhs);
    for (int i = 0; i < 3 * u; ++i) {
      for (int j = 0; j < 3 * u; ++j) {
        const auto ij = static_cast<std::size_t>(j * 3 * u + i), ji = static_cast<std::size_t>(i * 3 * u + j);
        // The two halves must agree exactly. Only the comparison with the dense sums allows
        // rounding, and its + 1 leaves room where the dense entry is zero.
        EXPECT_EQ(stored[ij], stored[ji]);
        EXPECT_NEAR(stored[ij], dense[ij], 1e-9 * (std::fabs(dense[ij]) + 1));
      }
    }
    // Dense solution and inverse.
    std::vector<double> factors = dense, x = rhs, work(static_cast<std::size_t>(3 * u));
    std::vector<int> pivots(static_cast<std::size_t>(3 * u));
    int info = 0;
    // The order matters: dgefa replaces the matrix by its factors, dgesld solves with them, and
    // dgei overwrites them with the inverse. From then on factors holds the covariance.
    dgefa(factors.data(), 3 * u, 3 * u, pivots.data(), &info);
    ASSERT_EQ(info, 0);
    dgesld(factors.data(), 3 * u, 3 * u, pivots.data(), x.data());
    dgei(factors.data(), 3 * u, 3 * u, pivots.data(), work.data());
    s.solve();
    ASSERT_EQ(s.status.code, 0) << s.output;
    for (int k = 0; k < u; ++k) {
      // Slot k belongs to frame k + 1, as the reference is frame 0 and the other frames follow in
      // order.
      const auto frame = static_cast<std::size_t>(k + 1);
      const auto t = static_cast<std::size_t>(3 * k);
      EXPECT_NEAR(s.solution.theta[frame], x[t], 1e-9 * std::fabs(x[t]) + 1e-15);
      EXPECT_NEAR(s.solution.x_shift[frame], x[t + 1], 1e-9 * std::fabs(x[t + 1]) + 1e-12);
      EXPECT_NEAR(s.solution.y_shift[frame], x[t + 2], 1e-9 * std::fabs(x[t + 2]) + 1e-12);
      const auto d = [&](std::size_t i, std::size_t j) { return factors[j * static_cast<std::size_t>(3 * u) + i]; };
      // The expected errors are plain roots of the inverse's diagonal, with no scaling by the
      // scatter of the fit.
      EXPECT_NEAR(s.solution.err_theta[frame], std::sqrt(d(t, t)), 1e-6 * std::sqrt(d(t, t)));
      EXPECT_NEAR(s.solution.err_x_shift[frame], std::sqrt(d(t + 1, t + 1)), 1e-6);
      EXPECT_NEAR(s.solution.err_y_shift[frame], std::sqrt(d(t + 2, t + 2)), 1e-6);
      EXPECT_NEAR(s.solution.cov_xy[frame], d(t + 1, t + 2), 1e-6);
      if (crder == 0) {  // without priors the solution finds the truth
        // Priors would pull the shifts towards zero, away from the truth, so this holds only
        // without them.
        EXPECT_NEAR(s.solution.x_shift[frame], truth[frame][1], 4 * std::sqrt(d(t + 1, t + 1)) + 0.05);
      }
    }
    EXPECT_EQ(s.solution.theta[0], 0.0);
    EXPECT_EQ(s.solution.err_x_shift[0], 0.0);
  }
}

// In each case code is the final status, after the second pass if there is one, and printed must
// occur somewhere in the collected output.
struct GroupRow {
  const char* what;
  double crder;
  bool absolute;
  int code;
  const char* printed;
};

TEST(AimtuneSolve, DisjointGroups) {
  // Frames 2 and 3 are tied only to each other, so moving them together changes no residual and
  // the matrix has no unique solution. Priors hold each frame near its header position; absolute
  // mode instead drops the frames not paired with the GRF frame.
  const std::vector<GroupRow> rows = {
      {"relative mode without priors", 0.0, false, 0x230026, "Matrix is singular."},
      {"with priors", 1.0 / 3600.0, false, 0, ""},
      {"absolute mode: second pass", 0.0, true, 0, "Going back and using frames which only have absolute point sources...\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::mt19937 random(9);
    std::vector<std::array<double, 3>> truth(5, {0, 0, 0});
    const std::vector<double> cx = {0, 30, 60, 90, 120}, cy = {0, 5, 10, 15, 20};
    // Frames 0-1 and 2-3 share pairs; frame 4 is the reference (the GRF
    // frame in absolute mode) and is paired with frame 0 only.
    System s(5, 4, {observed(0, 1, truth, cx, cy, &random), observed(0, 4, truth, cx, cy, &random),
                    observed(2, 3, truth, cx, cy, &random)}, row.crder);
    // Naming both files selects the absolute mode. The 6 is the number of matches observed() makes
    // for the pair 0-4.
    if (row.absolute) {
      s.files.grf_table = "grf.tbl", s.files.absolute_list = "abs.lst";
      s.match.nastrom[0] = 6;
    }
    s.solve();
    if (s.status.code == 1) {  // the driver's second pass
      testing::internal::CaptureStdout();
      // The status goes in still holding 1, and the weights of the first pass are used again.
      aimtune_compute_matrix(s.images, s.files, s.solution, &s.match, &s.status, &s.solver);
      aimtune_compute_tangentshifts(s.images, s.files, &s.solution, &s.match, &s.status, &s.solver);
      s.output += testing::internal::GetCapturedStdout();
      // Frame 0 is left as the only unknown. Frame 1 is dropped although it is paired with frame
      // 0, because it has no pair with the GRF frame.
      EXPECT_EQ(s.solver.slot_frame, (std::vector<int>{0}));
      EXPECT_EQ(s.match.correlated_flag[1], "F");
      EXPECT_EQ(s.match.correlated_flag[0], "T");
    }
    EXPECT_EQ(s.status.code, row.code) << s.output;
    EXPECT_NE(s.output.find(row.printed), std::string::npos) << s.output;
  }
}

// Absolute mode, second pass: frame 0 is the only frame paired with the
// GRF frame, and all its matches sit on its reference point, so nothing
// holds its twist and the factorisation meets an exactly zero pivot.
TEST(AimtuneSolve, ASecondPassThatIsSingularTooFails) {
  std::mt19937 random(9);
  std::vector<std::array<double, 3>> truth(5, {0, 0, 0});
  const std::vector<double> cx = {0, 30, 60, 90, 120}, cy = {0, 5, 10, 15, 20};
  // Frame 0 has its reference point at (0, 0), so u and v are 0 in every match. The twist terms
  // are products with them and come out exactly zero, not merely small.
  const Pair at_origin_1{0, 1, {{{0, 0, 0.1, 0.2}}, {{0, 0, -0.1, 0.1}}, {{0, 0, 0.05, -0.1}}}};
  const Pair at_origin_4{0, 4, {{{0, 0, 0.1, -0.2}}, {{0, 0, 0.2, 0.1}}, {{0, 0, -0.05, 0.1}}}};
  System s(5, 4, {at_origin_1, at_origin_4, observed(2, 3, truth, cx, cy, &random)});
  s.files.grf_table = "grf.tbl", s.files.absolute_list = "abs.lst";
  s.match.nastrom[0] = 3;
  s.solve();
  ASSERT_EQ(s.status.code, 1) << s.output;  // the driver goes back for a second pass
  testing::internal::CaptureStdout();
  aimtune_compute_matrix(s.images, s.files, s.solution, &s.match, &s.status, &s.solver);
  aimtune_compute_tangentshifts(s.images, s.files, &s.solution, &s.match, &s.status, &s.solver);
  s.output += testing::internal::GetCapturedStdout();
  EXPECT_EQ(s.status.code, 0x230026) << s.output;
  const std::size_t back = s.output.find("Going back and using frames which only have absolute point sources...\n");
  ASSERT_NE(back, std::string::npos) << s.output;
  // Searching from back onwards means that a message printed by the first pass cannot satisfy this
  // check.
  EXPECT_NE(s.output.find("Matrix is singular.", back), std::string::npos) << s.output;
}

// crder1 is in degrees and floor in arcsec; weight_t is per radian squared.
struct WeightRow {
  const char* what;
  int use_apriori;
  int only_xy;
  double crder1;
  double floor;
  double weight_x;  // expected, per reference pixel squared
  double weight_t;
};

TEST(AimtuneSolve, AprioriWeights) {
  const double arcsec = 1.0 / 3600.0;
  // One arcsec is one pixel here, so the first weight is 1. The twist has 100 arcsec = 4.85e-4
  // rad, a weight of about 4.25e6. In the floor row 1e-5 degrees is 0.036 arcsec, which is raised
  // to 0.1 and gives 1 / 0.01 = 100.
  const std::vector<WeightRow> rows = {
      {"one arcsec", 1, 0, arcsec, 0, 1.0, 1 / std::pow(100 * arcsec * 0.017453292519943295, 2)},
      {"no priors asked", 0, 0, arcsec, 0, 0, 0},
      {"a zero CRDER1", 1, 0, 0, 0, 0, 0},
      {"twist held", 1, 1, 0, 0, 0, 1e40},
      {"floor", 1, 0, 1e-5, 0.1, 100.0, 1 / std::pow(100 * arcsec * 0.017453292519943295, 2)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    System s(2, 0, {Pair{0, 1, {{{10, 20, 11, 19}}, {{40, 5, 41.5, 4}}}}}, arcsec);
    // Only CRDER1 of frame 1 changes. Its twist uncertainty stays at 100 arcsec, so the zero twist
    // weight in the third row comes from the zero CRDER1.
    s.images.crder1[1] = row.crder1;
    s.params.use_apriori_unc = row.use_apriori;
    s.params.only_refine_xy_translations = row.only_xy;
    s.params.min_tolerable_apriori_uncert = row.floor;
    s.build();
    // The tolerance scales with the expected weight, so an expected 0 has to be met exactly.
    EXPECT_NEAR(s.solver.weight_x[1], row.weight_x, 1e-9 * row.weight_x);
    EXPECT_NEAR(s.solver.weight_t[1], row.weight_t, 1e-6 * row.weight_t);
    if (row.floor > 0) {
      // The raised uncertainty is also written back to the images, in degrees.
      EXPECT_DOUBLE_EQ(s.images.crder1[1], row.floor / 3600.0);
    }
  }
}

}  // namespace
