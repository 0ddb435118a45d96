// Outlier screening, re-centring and errors on noise-free chains of frames
// (overlaps of 20 x 60 pixels), with the expected numbers computed here;
// the errors' honesty by Monte Carlo; the sparse form's offsets and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"

namespace {

using seamtest::OffsetRow;
using seamtest::SkySet;
using seamtest::SkySpec;

// Frames of 100 x 60 every 80 columns from (x0, y0), one per offset; the
// last offset is the anchor's.
void add_chain(SkySpec* s, int x0, int y0, const std::vector<double>& offsets) {
  // A step of 80 and a width of 100 leave 20 shared columns between neighbours. Frames two places
  // apart start 160 columns from each other and do not touch, which is what lets chain_errors tie
  // each frame to its direct neighbours alone.
  for (std::size_t k = 0; k < offsets.size(); ++k) {
    s->frames.push_back({x0 + 80 * static_cast<int>(k), y0, 100, 60, offsets[k]});
  }
}

// The inverse of a small symmetric matrix (Gauss-Jordan), row order.
std::vector<double> inverse(std::vector<double> a, int n) {
  // Starts as the identity and receives the same row operations as a, so it holds the inverse once
  // a has been reduced to the identity. The matrix a is a copy because the reduction destroys it.
  std::vector<double> inv(static_cast<std::size_t>(n * n), 0.0);
  for (int i = 0; i < n; ++i) inv[static_cast<std::size_t>(i * n + i)] = 1.0;
  for (int c = 0; c < n; ++c) {
    // The pivot is copied first, since the loop below overwrites the diagonal element it came
    // from. Rows are not exchanged, so the pivots must not become zero; a positive definite matrix
    // such as the chain's guarantees that.
    const double p = a[static_cast<std::size_t>(c * n + c)];
    for (int j = 0; j < n; ++j) {
      a[static_cast<std::size_t>(c * n + j)] /= p;
      inv[static_cast<std::size_t>(c * n + j)] /= p;
    }
    for (int r = 0; r < n; ++r) {
      if (r == c) continue;
      // Copied for the same reason as the pivot: the step at j == c clears the element while the
      // rest of the row still needs its old value.
      const double f = a[static_cast<std::size_t>(r * n + c)];
      for (int j = 0; j < n; ++j) {
        a[static_cast<std::size_t>(r * n + j)] -= f * a[static_cast<std::size_t>(c * n + j)];
        inv[static_cast<std::size_t>(r * n + j)] -= f * inv[static_cast<std::size_t>(c * n + j)];
      }
    }
  }
  return inv;
}

// Errors of a chain of n frames whose neighbours share `pixels` pixels of
// uncertainty 1 (weight 1/2 each), the anchor last: the square roots of the
// inverse normal matrix's diagonal; the anchor's the mean of the others'.
std::vector<double> chain_errors(int n, double pixels) {
  // The anchor is held fixed and is not a variable. At least two frames are needed, because the
  // anchor's error is a mean over d values.
  const int d = n - 1;
  // The difference of two pixels of uncertainty 1 has variance 2, so each shared pixel weighs 1/2.
  // The 1200 pixels of a 20 x 60 overlap give 600.
  const double w = pixels / 2.0;
  std::vector<double> a(static_cast<std::size_t>(d * d), 0.0);
  for (int i = 0; i < d; ++i) {
    // The diagonal sums the weights of a frame's links: one for the first frame, two for the
    // others. The last variable's second link goes to the anchor, and this link keeps the matrix
    // from being singular.
    a[static_cast<std::size_t>(i * d + i)] = (i == 0 ? 1.0 : 2.0) * w;
    if (i + 1 < d) {
      a[static_cast<std::size_t>(i * d + i + 1)] = -w;
      a[static_cast<std::size_t>((i + 1) * d + i)] = -w;
    }
  }
  const std::vector<double> inv = inverse(a, d);
  std::vector<double> e;
  double sum = 0.0;
  for (int i = 0; i < d; ++i) {
    // For three frames and w = 600 the inverse has the diagonal 2/600 and 1/600, so the errors are
    // 0.0577 and 0.0408 and the anchor gets their mean, 0.0493. The error grows with the number of
    // links to the anchor.
    e.push_back(std::sqrt(inv[static_cast<std::size_t>(i * d + i)]));
    sum += e.back();
  }
  e.push_back(sum / d);
  return e;
}

// The tolerance is relative above 1 and absolute below it: an offset of 21 may be off by 4.2e-4,
// one of 0.5 by 2e-5.
void expect_table_near(double got, double want, const std::string& what) {
  EXPECT_NEAR(got, want, 2e-5 * std::max(1.0, std::fabs(want))) << what;
}

// k is a zero-based list position, while the output files are numbered from 1. All three cards
// must be present, so a partly written set counts as missing.
bool has_outlier_keywords(const SkySet& set, int k) {
  const auto cards =
      skyweave::synth::read_fits_cards(set.dir + "/c_zero_" + std::to_string(k + 1) + ".fits");
  return skyweave::synth::find_card(cards, "MINIMGS").has_value() &&
         skyweave::synth::find_card(cards, "SIGMA_T").has_value() &&
         skyweave::synth::find_card(cards, "SIGMA_B").has_value();
}

// An absent card gives -1, which matches neither mark, 0 or 1, and so fails the comparison instead
// of passing for an unmarked frame.
long outlier_card(const SkySet& set, int k) {
  const auto cards =
      skyweave::synth::read_fits_cards(set.dir + "/c_zero_" + std::to_string(k + 1) + ".fits");
  return skyweave::synth::keyword_long(cards, "OVRLPOUT").value_or(-1);
}

// One chain and what seamlevel should make of it. The indices in marked refer to solved; the
// anchor is not part of solved and is expected to stay unmarked in each case.
struct ScreenCase {
  const char* name;
  std::vector<double> solved;  // the variables' offsets against the anchor
  std::vector<std::string> options;
  std::vector<int> marked;  // members marked
  // Whether the statistics are expected at all, seen both in the printed output and in the
  // keywords of the frames.
  bool screened;
};

TEST(SeamlevelScreen, MarksShiftAndOutlierKeywords) {
  const std::vector<ScreenCase> cases = {
      {"two frames: +c/2, -c/2", {3.0}, {}, {}, false},
      {"seven frames, thresholds 1.5: the 21 marked",
       {1.1, 0.9, 1.1, 0.9, 1.0, 21.0},
       {"-sb", "1.5", "-st", "1.5"},
       {5},
       true},
      {"thresholds 0: all but the fall-back centre (index 3) marked",
       {1.3, 0.7, 1.1, 0.9, 1.0, 21.0},
       {},
       {0, 1, 2, 4, 5},
       true},
      {"MIN_IMG_NUM 1 and three frames: two variables are never screened",
       {2.0, 1.0},
       {"-m", "1", "-sb", "0.5", "-st", "0.5"},
       {},
       false},
  };
  for (const ScreenCase& c : cases) {
    SCOPED_TRACE(c.name);
    skyweave::synth::TempDir dir;
    SkySpec spec;
    // These two frames take list positions 0 and 1, so the chain becomes cluster 2 with its table
    // in off_2.tbl and its image ids starting at 3.
    spec.frames = {{0, 300, 100, 60, 0.5}, {80, 300, 100, 60, 0.0}};  // a cluster before
    std::vector<double> offsets = c.solved;
    offsets.push_back(0.0);
    add_chain(&spec, 0, 0, offsets);
    // Placed at rows 600 and up, clear of the chain at 0 and the first cluster at 300. They take
    // list positions 2 + n and 3 + n.
    spec.frames.push_back({0, 600, 100, 60, 0.5});  // an unscreened cluster after
    spec.frames.push_back({80, 600, 100, 60, 0.0});
    const SkySet set = seamtest::write_sky_set(dir.path(), spec);
    std::vector<std::string> args = {"-o", "c", "-t", "off.tbl", "-v"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto r = seamtest::run_seamlevel(set, true, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    EXPECT_NE(r.output.find("Find outliers\n"), std::string::npos);
    EXPECT_NE(r.output.find("write output files:\n"), std::string::npos);
    EXPECT_EQ(r.output.find("mean sigma ") != std::string::npos, c.screened);
    const std::vector<OffsetRow> rows = seamtest::read_offset_table(set.dir + "/off_2.tbl");
    const int n = static_cast<int>(offsets.size());
    ASSERT_EQ(static_cast<int>(rows.size()), n);
    std::vector<int> mark(static_cast<std::size_t>(n), 0);
    for (int m : c.marked) mark[static_cast<std::size_t>(m)] = 1;
    double kept_sum = 0.0;
    int kept = 0;
    // Runs over the variables without the anchor, whose solved offset is 0: it adds nothing to the
    // sum but still counts in the divisor below.
    for (int i = 0; i + 1 < n; ++i) {
      if (mark[static_cast<std::size_t>(i)]) continue;
      kept_sum += c.solved[static_cast<std::size_t>(i)];
      ++kept;
    }
    // The mean of the unmarked members, anchor included. In the seven-frame case the kept offsets
    // sum to 5.0, so the shift is 5/6 = 0.8333; the marked frame ends at 20.1667 and the anchor at
    // -0.8333. With two frames the shift is 3/2, giving +1.5 and -1.5.
    const double shift = kept_sum / (kept + 1);
    const std::vector<double> errors = chain_errors(n, 20.0 * 60.0);
    double centred = 0.0;
    for (int i = 0; i < n; ++i) {
      const OffsetRow& row = rows[static_cast<std::size_t>(i)];
      const std::string at = "member " + std::to_string(i);
      EXPECT_EQ(row.image_id, 3 + i);
      expect_table_near(row.offset, offsets[static_cast<std::size_t>(i)] - shift, at);
      // The errors follow from the overlaps alone. Neither the marks nor the shift enter
      // chain_errors, so a marked frame is expected to keep its full-chain error.
      expect_table_near(row.error, errors[static_cast<std::size_t>(i)], at);
      EXPECT_EQ(row.outlier, mark[static_cast<std::size_t>(i)]) << at;
      EXPECT_EQ(outlier_card(set, 2 + i), mark[static_cast<std::size_t>(i)]) << at;
      if (!mark[static_cast<std::size_t>(i)]) centred += row.offset;
    }
    // Subtracting the mean of the unmarked members leaves them summing to zero. The tolerance
    // takes up the rounding of the table's values.
    EXPECT_NEAR(centred, 0.0, 1e-4);
    // The keywords follow the first screening: not on the cluster before.
    EXPECT_FALSE(has_outlier_keywords(set, 0));
    // Covers the n chain members and the two frames after them. That last cluster is not screened
    // itself, yet carries the keywords whenever the chain before it was screened.
    for (int k = 2; k < 2 + n + 2; ++k) EXPECT_EQ(has_outlier_keywords(set, k), c.screened) << k;
  }
}

// Four 40 x 40 frames in a chain with disjoint 10 x 40 overlaps and pixel
// noise 1: the scatter of each offset against the anchor's over 30 seeds
// is what del_Offset says.
TEST(SeamlevelErrors, MonteCarloScatterMatchesDelOffset) {
  constexpr int kSeeds = 30;
  std::vector<double> sum(3, 0.0), sum2(3, 0.0), error(3, 0.0);
  for (int seed = 1; seed <= kSeeds; ++seed) {
    skyweave::synth::TempDir dir;
    SkySpec spec;
    // A step of 30 and a width of 40 leave 10 shared columns, and frames two apart share none, so
    // the links have independent noise. The injected offsets are the same for each seed and do not
    // add to the scatter.
    for (int k = 0; k < 4; ++k) spec.frames.push_back({30 * k, 0, 40, 40, 0.5 * k});
    spec.grid = 200;
    spec.sigma = 1.0;
    spec.seed = static_cast<std::uint64_t>(seed);
    const SkySet set = seamtest::write_sky_set(dir.path(), spec);
    const auto r = seamtest::run_seamlevel(set, true, {"-t", "off.tbl"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<OffsetRow> rows = seamtest::read_offset_table(set.dir + "/off.tbl");
    ASSERT_EQ(rows.size(), 4u);
    for (std::size_t i = 0; i < 3; ++i) {
      // Taken against the anchor, since every run is re-centred by its own shift, which would
      // otherwise enter the scatter.
      const double rel = rows[i].offset - rows[3].offset;
      sum[i] += rel;
      sum2[i] += rel * rel;
      // Overwritten by each seed, so the comparison below uses the error of the last run.
      error[i] = rows[i].error;
    }
  }
  for (std::size_t i = 0; i < 3; ++i) {
    const double mean = sum[i] / kSeeds;
    // The sample deviation with kSeeds - 1 in the divisor, because the mean comes from the same
    // values.
    const double scatter = std::sqrt((sum2[i] - kSeeds * mean * mean) / (kSeeds - 1));
    // A deviation from 30 samples is itself uncertain by about 1/sqrt(58), or 13 percent, hence
    // the wide limits. With 400 shared pixels a link weighs 200, so the errors to expect are about
    // 0.122, 0.100 and 0.071.
    EXPECT_GT(scatter, 0.7 * error[i]) << i;
    EXPECT_LT(scatter, 1.5 * error[i]) << i;
  }
}

TEST(SeamlevelErrors, SparseGivesTheDenseOffsetsAndNoErrors) {
  skyweave::synth::TempDir dir;
  SkySpec spec;
  add_chain(&spec, 0, 0, {1.1, 0.9, 1.1, 0.9, 1.0, 21.0, 0.0});
  const SkySet set = seamtest::write_sky_set(dir.path(), spec);
  const std::vector<std::string> common = {"-sb", "1.5", "-st", "1.5"};
  // Separate table names, because both runs share one directory and both tables are read after the
  // second run. The screening options are common to both, so the marks can be compared as well.
  std::vector<std::string> dense_args = {"-t", "dense.tbl"},
                           sparse_args = {"-t", "sparse.tbl", "-e"};
  dense_args.insert(dense_args.end(), common.begin(), common.end());
  sparse_args.insert(sparse_args.end(), common.begin(), common.end());
  const auto d = seamtest::run_seamlevel(set, true, dense_args);
  const auto s = seamtest::run_seamlevel(set, true, sparse_args);
  ASSERT_EQ(d.exit_status, 0) << d.output;
  ASSERT_EQ(s.exit_status, 0) << s.output;
  const auto dense = seamtest::read_offset_table(set.dir + "/dense.tbl");
  const auto sparse = seamtest::read_offset_table(set.dir + "/sparse.tbl");
  ASSERT_EQ(dense.size(), sparse.size());
  for (std::size_t i = 0; i < dense.size(); ++i) {
    expect_table_near(sparse[i].offset, dense[i].offset, "member " + std::to_string(i));
    EXPECT_EQ(sparse[i].outlier, dense[i].outlier);
    // The sparse form fills the error column with this fixed value in place of an error, so it is
    // compared exactly.
    EXPECT_EQ(sparse[i].error, -9.9999);
  }
}

}  // namespace
