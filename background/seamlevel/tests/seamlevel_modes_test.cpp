// The measurement modes as one table over small fixtures, each expected
// value computed here from the pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "background/seamlevel/tests/seamlevel_fixture.h"
#include "synth/fits_readback.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"

namespace {

using seamtest::SkySet;
using seamtest::SkySpec;

// Two 100 x 100 frames overlapping in 50 x 100 = 5000 pixels; frame 1
// lies c = 2 above frame 2.
SkySpec pair_spec(double sigma) {
  // The negative unc means no uncertainty images are written, and run() then leaves out -u as
  // well.
  SkySpec s;
  s.frames = {{0, 0, 100, 100, 2.0}, {50, 0, 100, 100, 0.0}};
  s.sigma = sigma;
  s.unc = -1.0;
  return s;
}
constexpr double kPairK = 5000.0;

// Sorts its own copy, so the caller's pixel order survives. The two middle values are averaged in
// float, the type of the pixels. The vector must hold at least one value.
float own_median(std::vector<float> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0f;
}

// Each frame's median is taken separately and the two are subtracted, which is not the median of
// the pixel differences: for {1, 2, 9} and {0, 5, 6} this gives 2 - 5 = -3, while the differences
// 1, -3, 3 have median 1.
double median_difference(const SkySet& set, int a, int b) {
  std::vector<float> va, vb;
  seamtest::overlap_values(set, a, b, &va, &vb);
  return double(own_median(va)) - double(own_median(vb));
}

struct ModeRun {
  SkySet set;
  skyweave::testing::ProgramResult result;
  // The "c" here must match the -o prefix that run() passes, since the offset is read from the
  // corrected frame of that name.
  double offset(int k) const { return seamtest::corrected_offset(set, "c", k); }
  // Frame k's offset against the anchor's, the last frame: the solution
  // before the cluster's offsets are centred on zero.
  double solved(int k) const { return offset(k) - offset(static_cast<int>(set.frames.size()) - 1); }
};

// The sign of spec.unc decides whether -u is passed, the same rule by which the set gets
// uncertainty images. Every run writes frames under the prefix c and the table off.tbl, so two
// runs to be compared need separate folders.
ModeRun run(const std::string& dir, const SkySpec& spec, std::vector<std::string> extra) {
  ModeRun r{seamtest::write_sky_set(dir, spec), {}};
  extra.insert(extra.end(), {"-o", "c", "-t", "off.tbl"});
  r.result = seamtest::run_seamlevel(r.set, spec.unc >= 0.0, extra);
  return r;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The check returns nothing, as ASSERT needs; a failed ASSERT leaves only that check, and the
// remaining cases still run.
struct ModeCase {
  const char* name;
  std::function<void(const std::string& dir)> check;
};

// Four standard deviations of a mean difference at sigma 1: each pixel difference has variance 2,
// so the mean over 5000 has deviation sqrt(2 / 5000) = 0.02 and the bound is 0.08.
const double kNoise = 4.0 * std::sqrt(2.0 / kPairK);
// For Gaussian noise the median scatters sqrt(pi / 2), about 1.25 times, as much as the mean,
// which widens the bound to about 0.10.
const double kMedianNoise = kNoise * std::sqrt(M_PI / 2.0);

const std::vector<ModeCase> kCases = {
    {"no uncertainties: pixel weight 0.5, diag sum K/2",
     [](const std::string& dir) {
       const ModeRun r = run(dir, pair_spec(0.0), {});
       ASSERT_EQ(r.result.exit_status, 0) << r.result.output;
       EXPECT_TRUE(
           has(r.result.output, " matrix elems computed for image 0  zvec 5000 diag 2500 \n"))
           << r.result.output;
       // The pixels are floats: 2 holds to their rounding.
       EXPECT_NEAR(r.solved(0), 2.0, 1e-6);
       EXPECT_EQ(r.solved(1), 0.0);
     }},
    {"median of an even count: the mean of the two middle values",
     [](const std::string& dir) {
       const ModeRun r = run(dir, pair_spec(1.0), {"-q"});
       ASSERT_EQ(r.result.exit_status, 0) << r.result.output;
       // The 5000 overlap pixels are an even count, so both medians are means of two middle
       // values.
       EXPECT_NEAR(r.solved(0), median_difference(r.set, 0, 1), 1e-9);
     }},
    {"a +200 blob of 30 px: the median holds, the mean moves by 200*30/K",
     [](const std::string& dir) {
       // A flat sky: over a sloped one the 30 displaced ranks move the
       // median along the slope's wide distribution of values.
       SkySpec spec = pair_spec(1.0);
       spec.ax = spec.ay = 0.0;
       // The block covers columns 70 to 75 and rows 40 to 44 of frame 0. The overlap starts at its
       // column 50, so all 30 raised pixels count.
       spec.blocks = {{0, 70, 40, 6, 5, false, 200.0}};
       const ModeRun mean = run(dir + "/mean", spec, {});
       const ModeRun median = run(dir + "/median", spec, {"-q"});
       ASSERT_EQ(mean.result.exit_status, 0) << mean.result.output;
       ASSERT_EQ(median.result.exit_status, 0) << median.result.output;
       EXPECT_NEAR(mean.solved(0), 2.0 + 200.0 * 30.0 / kPairK, kNoise);
       EXPECT_NEAR(median.solved(0), 2.0, kMedianNoise);
       // The blob shifts the mean by 200 * 30 / 5000 = 1.2, far beyond the noise bound; this shows
       // that the median run was given a real disturbance to resist.
       EXPECT_GT(std::fabs(mean.solved(0) - 2.0), 1.0);
     }},
    {"one-touch: the unweighted least squares of the median differences",
     [](const std::string& dir) {
       SkySpec spec = pair_spec(1.0);
       // Overlaps of 50x100, 80x40 and 30x40 pixels: weighting by size would differ.
       spec.frames = {{0, 0, 100, 100, 1.0}, {50, 0, 100, 100, -0.5}, {20, 60, 100, 100, 0.0}};
       const ModeRun r = run(dir, spec, {"-q", "-z"});
       ASSERT_EQ(r.result.exit_status, 0) << r.result.output;
       const double dab = median_difference(r.set, 0, 1), dac = median_difference(r.set, 0, 2),
                    dbc = median_difference(r.set, 1, 2);
       // [2 -1; -1 2] [oa ob] = [dab + dac, dbc - dab], the anchor c at 0.
       const double ra = dab + dac, rb = dbc - dab;
       // The inverse of the matrix is [2 1; 1 2] / 3. Without noise the differences would be 1.5,
       // 1 and -0.5, so ra = 2.5 and rb = -2, which gives back the injected offsets 1 and -0.5.
       EXPECT_NEAR(r.solved(0), (2.0 * ra + rb) / 3.0, 1e-6);
       EXPECT_NEAR(r.solved(1), (ra + 2.0 * rb) / 3.0, 1e-6);
     }},
    {"-z without -q changes nothing",
     [](const std::string& dir) {
       const ModeRun plain = run(dir + "/plain", pair_spec(1.0), {});
       const ModeRun z = run(dir + "/z", pair_spec(1.0), {"-z"});
       ASSERT_EQ(z.result.exit_status, 0) << z.result.output;
       // Both runs see the same pixels because the spec and its seed are equal, so the offsets and
       // the table text must agree exactly, with no tolerance.
       EXPECT_EQ(plain.offset(0), z.offset(0));
       EXPECT_EQ(skyweave::synth::read_text_file(plain.set.dir + "/off.tbl"),
                 skyweave::synth::read_text_file(z.set.dir + "/off.tbl"));
     }},
    {"WEIGHT 2: o = +-c W/(2W + 2), no anchor, a symmetric matrix",
     [](const std::string& dir) {
       const ModeRun r = run(dir, pair_spec(0.0), {"-w", "2", "-v"});
       ASSERT_EQ(r.result.exit_status, 0) << r.result.output;
       // With W = 5000 / 2 = 2500 and c = 2, the first row reads (W + 2) o1 - W o2 = cW. The
       // second row mirrors it, so o2 = -o1 and o1 = 5000 / 5002, about 0.9996. The weight pulls
       // the offsets slightly towards 0 from the plain +-1.
       const double w = kPairK / 2.0, o = 2.0 * w / (2.0 * w + 2.0);
       EXPECT_NEAR(r.offset(0), o, 1e-6);
       EXPECT_NEAR(r.offset(1), -o, 1e-6);
       EXPECT_TRUE(has(r.result.output, "i 0 j 1 k 2 M -2500.000000 \n"));
       EXPECT_TRUE(has(r.result.output, "i 1 j 0 k 1 M -2500.000000 \n"));
       // The diagonal is the pair's 2500 plus the weight 2; the off-diagonal elements above stay
       // free of it.
       EXPECT_TRUE(has(r.result.output, "i 0 j 0 k 0 M 2502.000000 \n"));
       const std::string table = skyweave::synth::read_text_file(r.set.dir + "/off.tbl");
       EXPECT_EQ(table.rfind("\\float Diagonal_Weight = 2.000000\n", 0), 0u) << table;
       const auto cards = skyweave::synth::read_fits_cards(r.set.dir + "/c_zero_1.fits");
       EXPECT_EQ(skyweave::synth::keyword_double(cards, "WEIGHT"), 2.0);
     }},
};

TEST(SeamlevelModes, EachModeGivesTheValueComputedFromThePixels) {
  for (const ModeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    skyweave::synth::TempDir dir;
    // The folders are made for every case, though only the cases that run the program twice use
    // them.
    for (const char* sub : {"/mean", "/median", "/plain", "/z"}) {
      std::filesystem::create_directories(dir.path() + sub);
    }
    c.check(dir.path());
  }
}

// Without WEIGHT the table has no Diagonal_Weight line and the frames no
// WEIGHT keyword.
TEST(SeamlevelModes, ZeroWeightWritesNoWeightLines) {
  skyweave::synth::TempDir dir;
  const ModeRun r = run(dir.path(), pair_spec(0.0), {});
  ASSERT_EQ(r.result.exit_status, 0) << r.result.output;
  // The column header standing at the very start proves that no keyword line precedes it.
  EXPECT_EQ(skyweave::synth::read_text_file(r.set.dir + "/off.tbl").rfind("|Image_id|", 0), 0u);
  const auto cards = skyweave::synth::read_fits_cards(r.set.dir + "/c_zero_1.fits");
  EXPECT_FALSE(skyweave::synth::find_card(cards, "WEIGHT").has_value());
  // Finding OVRLPDC shows the cards were read from a corrected frame, so the missing WEIGHT is not
  // just an empty header.
  EXPECT_TRUE(skyweave::synth::find_card(cards, "OVRLPDC").has_value());
}

}  // namespace
