// flat as a program: a known flat recovered within a noise bound the test
// finds by its own simulation, the exact rules on small stacks, darks, and
// the corrected frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "frametools/flat/tests/flat_fixtures.h"
#include "synth/fits_readback.h"
#include "synth/seeded_random.h"
#include "synth/text_files.h"
#include "tests/support/stored_pixels.h"

namespace {

using flat_test::ProgramResult;
using flat_test::TempDir;
using skyweave::testing::read_stored_floats;

// NaN marks a missing sample in the small stacks and the expected result of a pixel without
// values. It never compares equal to itself, so such results go through same() or std::isnan.
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr long kNx = 64, kNy = 48;
constexpr int kFrames = 15;
constexpr double kScale = 1000.0, kSigma = 10.0;
constexpr long kPColumn = 7;  // rejected by the P-mask in every frame
// The block the mask list rejects in frames 3 to 5: x 20..25, y 30..34.
bool in_block(long x, long y) { return x >= 20 && x < 26 && y >= 30 && y < 35; }
// Three of the 15 frames, so a block pixel keeps 12 values where the others keep 15. The coverage
// check and the two median simulations rest on these counts.
bool in_block_frame(int k) { return k >= 2 && k <= 4; }  // frames 3 to 5, 0-based

struct Star {
  double x, y;
};

// The stack of a recovery test: frame k holds level(x, y) + its stars +
// N(0, sigma^2), as the files store it; the test's truth is `level`.
struct Stack {
  TempDir d;
  std::vector<double> level;             // per pixel, the noise-free value
  std::vector<std::vector<float>> frames;  // as stored
  std::vector<Star> stars;               // every frame's two stars
  // One generator with a fixed seed supplies the star positions and then the noise of each frame,
  // so a stack is the same in every run. Adding, dropping or reordering a draw changes the values
  // after it.
  explicit Stack(const std::vector<double>& truth, double sigma, bool with_stars) : level(truth) {
    skyweave::synth::SeededRandom random(7);
    std::vector<std::string> names, masks;
    const std::vector<long> block = block_pixels();
    for (int k = 0; k < kFrames; ++k) {
      std::vector<Star> own;
      if (with_stars) {
        // The margin of 6 pixels equals the radius near_star() uses, 5 widths of 1.2 pixels.
        for (int s = 0; s < 2; ++s) own.push_back({random.uniform(6, kNx - 6), random.uniform(6, kNy - 6)});
      }
      stars.insert(stars.end(), own.begin(), own.end());
      std::vector<float> v(level.size());
      for (size_t j = 0; j < v.size(); ++j) {
        double star = 0.0;
        for (const Star& s : own) {
          const double dx = static_cast<double>(j % kNx) - s.x, dy = static_cast<double>(j / kNx) - s.y;
          // A round Gaussian with a peak three times kScale. At 6 pixels from the centre it has
          // fallen to 3000 exp(-12.5), about 0.01, far below the noise of 10.
          star += 3000.0 * std::exp(-(dx * dx + dy * dy) / (2 * 1.2 * 1.2));
        }
        v[j] = static_cast<float>(level[j] + star + sigma * random.gaussian());
      }
      // Keeps the float values that went into the file, not the double sums, because valid() feeds
      // comparisons that demand bit-equal results.
      frames.push_back(v);
      names.push_back(flat_test::write_image(d, "f" + std::to_string(k) + ".fits", kNx, kNy, v));
      // A frame outside the block frames still gets a mask file, with nothing rejected, so
      // masks.lst has one entry for each entry of median.lst, in the same order.
      masks.push_back(flat_test::write_mask(d, "m" + std::to_string(k) + ".fits", kNx, kNy,
                                            in_block_frame(k) ? block : std::vector<long>{}, 1));
    }
    std::vector<long> column;
    for (long y = 0; y < kNy; ++y) column.push_back(y * kNx + kPColumn);
    flat_test::write_mask(d, "pmask.fits", kNx, kNy, column, 4);
    skyweave::synth::write_list_file(d.file("median.lst"), names);
    skyweave::synth::write_list_file(d.file("masks.lst"), masks);
  }
  static std::vector<long> block_pixels() {
    std::vector<long> b;
    for (long j = 0; j < kNx * kNy; ++j) {
      if (in_block(j % kNx, j / kNx)) b.push_back(j);
    }
    return b;
  }
  // The command line of a run over the stack with its masks, the outputs
  // named <prefix>flat.fits, <prefix>unc.fits and <prefix>cov.fits.
  std::vector<std::string> args(std::vector<std::string> more, const std::string& prefix = "") const {
    // The values after -mv1 and -pv repeat the bits the constructor wrote into the masks, 1 for
    // the frame masks and 4 for the P-mask. Change both sides together.
    std::vector<std::string> a = {"-im",  "median.lst",         "-ff",    prefix + "flat.fits",
                                  "-ffu", prefix + "unc.fits",  "-ffc",   prefix + "cov.fits",
                                  "-nmask", "1", "-m1", "masks.lst", "-mv1", "1",
                                  "-pm", "pmask.fits", "-pv", "4"};
    a.insert(a.end(), more.begin(), more.end());
    return a;
  }
  // A pixel within 5 star widths of any star of any frame.
  bool near_star(size_t j) const {
    for (const Star& s : stars) {
      const double dx = static_cast<double>(j % kNx) - s.x, dy = static_cast<double>(j / kNx) - s.y;
      // 36 is (5 x 1.2) squared. The list joins the stars of all frames, so one star in one frame
      // is enough to exclude a pixel.
      if (dx * dx + dy * dy < 36.0) return true;
    }
    return false;
  }
  // The values of pixel j that no mask rejects, ascending.
  std::vector<float> valid(size_t j) const {
    std::vector<float> v;
    // The P-mask applies to the whole stack, so this column has no values at all. The result
    // therefore has 0, 12 or 15 entries.
    if (static_cast<long>(j % kNx) == kPColumn) return v;
    for (int k = 0; k < kFrames; ++k) {
      if (in_block_frame(k) && in_block(static_cast<long>(j % kNx), static_cast<long>(j / kNx))) continue;
      v.push_back(frames[static_cast<size_t>(k)][j]);
    }
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The flat: a +-5 % ramp in x times a +-1 % seeded pixel grain.
std::vector<double> flat_truth() {
  std::vector<double> f(static_cast<size_t>(kNx * kNy));
  skyweave::synth::SeededRandom random(3);
  for (size_t j = 0; j < f.size(); ++j) {
    // The ramp runs from 0.95 at x = 0 to 1.05 at x = 63. With the grain the level lies between
    // about 940 and 1061.
    const double ramp = 1.0 + 0.05 * (2.0 * static_cast<double>(j % kNx) / (kNx - 1) - 1.0);
    f[j] = kScale * ramp * (1.0 + 0.01 * random.uniform(-1, 1));
  }
  return f;
}

// What the test's own simulation of m standard normal values gives: the
// spread of their median and the mean width v[m/2 + h] - v[m/2 - h].
struct MedianSpread {
  double sigma = 0.0, width = 0.0;
};

// Draws m unit normals many times and takes the scatter of their medians and the mean of their
// widths. Both results are for sigma 1, so callers multiply them by the sigma of their stack.
MedianSpread simulate_median(int m) {
  // The seed depends on m, so each sample size has its own repeatable sequence.
  skyweave::synth::SeededRandom random(1000 + static_cast<std::uint64_t>(m));
  const int draws = 100000;
  // About 34 % of a normal distribution lies within one sigma on either side of the centre, so the
  // width comes to roughly two sigma. For m = 15, h is 5 and the width is v[12] - v[2]; for m =
  // 12, h is 4 and it is v[10] - v[2]. median_of() must use the same h.
  const int h = static_cast<int>(m * 0.34);
  double sum = 0, squares = 0, widths = 0;
  std::vector<double> v(static_cast<size_t>(m));
  for (int d = 0; d < draws; ++d) {
    for (double& x : v) x = random.gaussian();
    std::sort(v.begin(), v.end());
    const double median = m % 2 ? v[m / 2] : 0.5 * (v[m / 2 - 1] + v[m / 2]);
    sum += median;
    squares += median * median;
    widths += v[m / 2 + h] - v[m / 2 - h];
  }
  MedianSpread s;
  s.sigma = std::sqrt(squares / draws - (sum / draws) * (sum / draws));
  s.width = widths / draws;
  return s;
}

// Sums in double and leaves NaN pixels out of both the sum and the count; an image with NaN alone
// gives NaN.
double mean_of_valid(const std::vector<float>& v) {
  double sum = 0;
  long n = 0;
  for (float x : v) {
    if (std::isnan(x)) continue;
    sum += x;
    ++n;
  }
  return sum / n;
}

// The flat is compared with the true level divided by its mean, in units of the simulated scatter
// of a median, so the limits below are numbers of standard deviations and need no tuning when
// kSigma changes.
TEST(FlatRecovery, KnownFlatWithinTheSimulatedNoise) {
  const Stack s(flat_truth(), kSigma, true);
  ProgramResult r = flat_test::run(s.d, s.args({}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<float> flat = read_stored_floats(s.d.file("flat.fits"));
  const std::vector<float> unc = read_stored_floats(s.d.file("unc.fits"));
  const std::vector<float> cov = read_stored_floats(s.d.file("cov.fits"));
  const MedianSpread spread15 = simulate_median(15), spread12 = simulate_median(12);
  double truth_mean = 0;
  long counted = 0;
  for (size_t j = 0; j < flat.size(); ++j) {
    // The flat is NaN in this column, so its normalisation cannot include it. The truth has to be
    // averaged over the same pixels or the two scales would differ.
    if (static_cast<long>(j % kNx) == kPColumn) continue;
    truth_mean += s.level[j];
    ++counted;
  }
  truth_mean /= counted;
  double squares = 0, widths = 0;
  long quiet = 0, wide = 0, outside = 0;
  // The flat's normalisation factor, from an unnormalised run.
  ASSERT_EQ(flat_test::run(s.d, s.args({"-cal", "none"}, "raw_")).exit_status, 0);
  // Normalising brings the flat's mean to 1, so the factor is one over the mean of the
  // unnormalised flat. The prefix gives this run output files of its own.
  const double factor = 1.0 / mean_of_valid(read_stored_floats(s.d.file("raw_flat.fits")));
  for (size_t j = 0; j < flat.size(); ++j) {
    const long x = static_cast<long>(j % kNx), y = static_cast<long>(j / kNx);
    if (x == kPColumn) {
      EXPECT_EQ(cov[j], 0.0f);
      EXPECT_TRUE(std::isnan(flat[j]) && std::isnan(unc[j])) << j;
      continue;
    }
    const bool block = in_block(x, y);
    EXPECT_EQ(cov[j], block ? 12.0f : 15.0f) << j;
    const MedianSpread& m = block ? spread12 : spread15;
    // A block pixel is a median of 12 values and scatters more than one of 15, so each is judged
    // by its own simulation. Dividing by truth_mean turns the noise into units of the normalised
    // flat.
    const double deviation = m.sigma * kSigma / truth_mean;
    const double error = (flat[j] - s.level[j] / truth_mean) / deviation;
    // This count includes the pixels near stars: a star sits in few of a pixel's frames, and the
    // median has to hold against it.
    if (std::fabs(error) > 6.0) ++outside;
    // A star's light still shifts the median a little, which would bias the averages below, so
    // they use star-free pixels.
    if (s.near_star(j)) continue;
    squares += error * error;
    ++quiet;
    if (!block) {
      // The uncertainty was scaled along with the flat; dividing by the factor gives back the
      // width in the units of the frames, to be compared with the simulated width times kSigma.
      widths += unc[j] / factor;
      ++wide;
    }
  }
  EXPECT_EQ(outside, 0);
  // Thirty star discs of about 113 pixels each could cover much of the 3072 pixels, so this makes
  // sure enough are left for the averages to mean something.
  ASSERT_GT(quiet, 1000);
  // An rms error of 1 means the flat scatters just as much as the simulation predicts; a value
  // well below 1 fails as well as one above.
  EXPECT_NEAR(std::sqrt(squares / quiet), 1.0, 0.10);
  EXPECT_NEAR(mean_of_valid(flat), 1.0, 1e-6);
  EXPECT_NEAR(widths / wide / (spread15.width * kSigma), 1.0, 0.03);
}

// The exact rules on a 4 x 4 stack of 10 frames: pixel j has m[j] values
// (the others NaN), each case checked against the test's own sorted
// values.
const int kCounts[16] = {0, 1, 2, 3, 10, 8, 5, 4, 6, 7, 9, 10, 1, 2, 3, 8};

struct SmallStack {
  TempDir d;
  std::vector<std::vector<float>> sorted;  // per pixel, its values ascending
  // Draws each pixel's values first and then places them in the frames, so the expected results
  // come from `sorted` without reading a file back.
  SmallStack() {
    skyweave::synth::SeededRandom random(42);
    std::vector<std::vector<float>> frames(10, std::vector<float>(16, kNaN));
    for (size_t j = 0; j < 16; ++j) {
      std::vector<float> values;
      for (int k = 0; k < kCounts[j]; ++k) values.push_back(static_cast<float>(random.uniform(50, 150)));
      // Spread over the frames from a seeded start, so gaps fall anywhere.
      const size_t start = static_cast<size_t>(random.uniform(0, 10));
      // Steps of 3 modulo 10 visit ten different frames before repeating, so up to 10 values never
      // overwrite each other. With start 8, three values land in frames 8, 1 and 4.
      for (size_t k = 0; k < values.size(); ++k) frames[(start + k * 3) % 10][j] = values[k];
      std::sort(values.begin(), values.end());
      sorted.push_back(values);
    }
    std::vector<std::string> names;
    for (size_t k = 0; k < frames.size(); ++k) {
      names.push_back(flat_test::write_image(d, "s" + std::to_string(k) + ".fits", 4, 4, frames[k]));
    }
    skyweave::synth::write_list_file(d.file("small.lst"), names);
  }
};

struct Expected {
  float value, uncertainty;
};

// The median rule restated for one pixel's ascending values; the result is NaN for an empty list.
Expected median_of(const std::vector<float>& v) {
  const int m = static_cast<int>(v.size());
  if (m == 0) return {kNaN, kNaN};
  // From three values on, h is at least 1 and the width is taken around index m / 2. With one or
  // two values h is 0, which would always give zero, so the full range is used instead.
  const int h = static_cast<int>(m * 0.34);
  const float value = m % 2 ? v[m / 2] : static_cast<float>((double(v[m / 2 - 1]) + v[m / 2]) * 0.5);
  return {value, h >= 1 ? v[m / 2 + h] - v[m / 2 - h] : v[m - 1] - v[0]};
}

// Averages the sorted values from index `lower` up to but not including `upper`, with their
// standard deviation as the uncertainty.
Expected trimmed_of(const std::vector<float>& v, double top, double bottom) {
  const int m = static_cast<int>(v.size());
  if (m == 0) return {kNaN, kNaN};
  // Both products are cut to whole numbers: with 0.25 at each end, m = 10 gives upper 7 and lower
  // 2, so v[2] to v[6] are averaged.
  const int upper = static_cast<int>((1.0 - top) * m), lower = static_cast<int>(m * bottom);
  // Nothing is left to average, so a single value stands in with uncertainty 0. The index is held
  // to m - 1 because top 0 makes upper equal to m, one past the end; a single value at 0.25 / 0.25
  // gives 0 and 0 and returns v[0].
  if (upper <= lower) return {v[std::min(upper, m - 1)], 0.0f};
  double sum = 0, squares = 0;
  for (int i = lower; i < upper; ++i) {
    sum += v[i];
    squares += double(v[i]) * v[i];
  }
  const int k = upper - lower;
  const double mean = sum / k;
  // The spread divides by k, not k - 1, so one remaining value gives 0 and not a division by zero.
  return {static_cast<float>(mean), static_cast<float>(std::sqrt(squares / k - mean * mean))};
}

// Exact equality, with two NaNs counted as equal; a tolerance would hide a different rounding.
bool same(float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(FlatRules, SmallStacksPixelByPixel) {
  const SmallStack s;
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::function<Expected(const std::vector<float>&)> rule;
  };
  // The last two rules are written out directly: trimming that leaves no values must give the
  // lowest value with the defaults and the highest with top 0 and bottom 1.
  const std::vector<Case> cases = {
      {"median", {}, median_of},
      {"trim_ave 0.25 / 0.25", {"-mode", "trim_ave", "-top", "0.25", "-bottom", "0.25"},
       [](const std::vector<float>& v) { return trimmed_of(v, 0.25, 0.25); }},
      {"trim_ave with the defaults", {"-mode", "trim_ave"},
       [](const std::vector<float>& v) { return Expected{v.empty() ? kNaN : v[0], v.empty() ? kNaN : 0.0f}; }},
      {"trim_ave top 0, bottom 1", {"-mode", "trim_ave", "-top", "0", "-bottom", "1"},
       [](const std::vector<float>& v) { return Expected{v.empty() ? kNaN : v.back(), v.empty() ? kNaN : 0.0f}; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without calibration the output holds the combined values themselves, so they can be compared
    // bit for bit.
    std::vector<std::string> args = {"-im", "small.lst", "-cal", "none", "-ff", "f.fits",
                                     "-ffu", "u.fits", "-ffc", "c.fits"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ProgramResult r = flat_test::run(s.d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<float> value = read_stored_floats(s.d.file("f.fits"));
    const std::vector<float> unc = read_stored_floats(s.d.file("u.fits"));
    const std::vector<float> cov = read_stored_floats(s.d.file("c.fits"));
    for (size_t j = 0; j < 16; ++j) {
      const Expected e = c.rule(s.sorted[j]);
      EXPECT_TRUE(same(value[j], e.value)) << "m " << kCounts[j] << ": " << value[j] << " not " << e.value;
      EXPECT_TRUE(same(unc[j], e.uncertainty))
          << "m " << kCounts[j] << ": " << unc[j] << " not " << e.uncertainty;
      EXPECT_EQ(cov[j], static_cast<float>(kCounts[j]));
    }
  }
  // The named cases of the median rule.
  EXPECT_EQ(median_of(s.sorted[2]).value, static_cast<float>((double(s.sorted[2][0]) + s.sorted[2][1]) * 0.5));
  // Three values give h = 1, so the width is already the full range.
  EXPECT_EQ(median_of(s.sorted[3]).uncertainty, s.sorted[3][2] - s.sorted[3][0]);
  // Ten values give h = 3 around index 5, hence v[8] - v[2].
  EXPECT_EQ(median_of(s.sorted[4]).uncertainty, s.sorted[4][8] - s.sorted[4][2]);
  EXPECT_EQ(median_of(s.sorted[1]).uncertainty, 0.0f);
}

// A dark: the same stack as D(x, y) + N(0, 2^2), D about 100 DN.
std::vector<double> dark_truth() {
  std::vector<double> d(static_cast<size_t>(kNx * kNy));
  skyweave::synth::SeededRandom random(5);
  for (size_t j = 0; j < d.size(); ++j) {
    // A rise of almost 6 along y plus a grain of up to 3 either way, so the dark has structure
    // left once its mean is taken off.
    d[j] = 100.0 + 6.0 * static_cast<double>(j / kNx) / kNy + 3.0 * random.uniform(-1, 1);
  }
  return d;
}

// A dark has its mean subtracted where a flat is divided by it. A shift leaves differences alone,
// so the uncertainties must equal the raw widths exactly.
TEST(FlatDark, MeanZeroAndUnshiftedWidths) {
  const double sigma = 2.0;
  const Stack s(dark_truth(), sigma, false);
  const ProgramResult r = flat_test::run(s.d, s.args({"-cal", "dark"}));
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<float> dark = read_stored_floats(s.d.file("flat.fits"));
  const std::vector<float> unc = read_stored_floats(s.d.file("unc.fits"));
  EXPECT_NEAR(mean_of_valid(dark), 0.0, 1e-5);
  double truth_mean = 0;
  long counted = 0;
  for (size_t j = 0; j < dark.size(); ++j) {
    if (static_cast<long>(j % kNx) == kPColumn) continue;
    truth_mean += s.level[j];
    ++counted;
  }
  truth_mean /= counted;
  const MedianSpread spread15 = simulate_median(15), spread12 = simulate_median(12);
  long outside = 0, wrong_width = 0;
  for (size_t j = 0; j < dark.size(); ++j) {
    const std::vector<float> v = s.valid(j);
    if (v.empty()) {
      EXPECT_TRUE(std::isnan(dark[j]) && std::isnan(unc[j]));
      continue;
    }
    // valid() returns 12 values in the block and 15 elsewhere; the empty column was handled above.
    const double deviation = (v.size() == 12 ? spread12 : spread15).sigma * sigma;
    // The mean of the medians is known to a small part of one deviation.
    if (std::fabs(dark[j] - (s.level[j] - truth_mean)) > 6.0 * deviation) ++outside;
    const int m = static_cast<int>(v.size()), h = static_cast<int>(m * 0.34);
    // Recomputes the width from the stored floats and expects the same bits. The first test is
    // written as a negation so that a NaN counts as wrong too.
    if (!(unc[j] > 0.0f) || unc[j] != v[m / 2 + h] - v[m / 2 - h]) ++wrong_width;
  }
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(wrong_width, 0);
}

// Three frames corrected once by a written flat, once by a written dark.
TEST(FlatCorrection, FramesDividedOrLessTheDark) {
  for (const char* calibration : {"flat", "dark"}) {
    SCOPED_TRACE(calibration);
    // Built anew for each calibration, so each run has its own folder and reads no output of the
    // other.
    const Stack s(flat_truth(), kSigma, false);
    std::vector<std::vector<float>> frames;
    std::vector<std::string> inputs, outputs;
    skyweave::synth::SeededRandom random(11);
    for (int k = 0; k < 3; ++k) {
      std::vector<float> v(static_cast<size_t>(kNx * kNy));
      // These frames are separate from the stack: flat is made from median.lst, then applied to
      // the frames of images.lst.
      for (float& x : v) x = static_cast<float>(random.uniform(500, 1500));
      frames.push_back(v);
      inputs.push_back(flat_test::write_image(s.d, "i" + std::to_string(k) + ".fits", kNx, kNy, v));
      outputs.push_back("c" + std::to_string(k) + ".fits");
    }
    skyweave::synth::write_list_file(s.d.file("images.lst"), inputs);
    skyweave::synth::write_list_file(s.d.file("out.lst"), outputs);
    const ProgramResult r =
        flat_test::run(s.d, s.args({"-cal", calibration, "-i", "images.lst", "-o", "out.lst"}));
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<float> f = read_stored_floats(s.d.file("flat.fits"));
    const bool divide = std::string(calibration) == "flat";
    for (int k = 0; k < 3; ++k) {
      const std::vector<float> out = read_stored_floats(s.d.file(outputs[static_cast<size_t>(k)]));
      long wrong = 0;
      for (size_t j = 0; j < out.size(); ++j) {
        const float a = frames[static_cast<size_t>(k)][j];
        // Where the calibration is NaN, as in the P-mask column, the input pixel must come through
        // unchanged. Elsewhere the result is one float operation, so it is compared exactly.
        const float e = std::isnan(f[j]) ? a : divide ? a / f[j] : a - f[j];
        // Counting keeps a failure to one message per frame. The expected value is finite there,
        // so a NaN in the output counts as wrong.
        wrong += out[j] != e;
      }
      EXPECT_EQ(wrong, 0) << k;
    }
    const std::vector<std::string> cards = skyweave::synth::read_fits_cards(s.d.file("c0.fits"));
    // The inputs were written with an OBJECT card, so its absence shows that it is not carried
    // over to the corrected frame.
    EXPECT_FALSE(skyweave::synth::find_card(cards, "OBJECT").has_value());
    EXPECT_FALSE(skyweave::synth::find_card(cards, "CTYPE1").has_value());
    EXPECT_EQ(skyweave::synth::keyword_string(cards, "FJLPROC").value_or(""), "flat");
    EXPECT_EQ(skyweave::synth::keyword_value_text(cards, "FJLVERSN").value_or(""), "1.40");
    for (const char* key : {"FJLIMAGE", "FJLRTIME", "FJLINLST", "FJLMDLST", "FJLOULST", "FJLFLATF",
                            "FJLCALIB", "FJLMODE", "FJLPMASK"}) {
      EXPECT_TRUE(skyweave::synth::find_card(cards, key).has_value()) << key;
    }
    // BITPIX 32 means 32-bit integers in FITS, where floats would be -32; the coverage is stored
    // as whole counts.
    EXPECT_EQ(skyweave::synth::keyword_long(
                  skyweave::synth::read_fits_cards(s.d.file("cov.fits")), "BITPIX").value_or(0),
              32);
    for (const char* name : {"flat.fits", "unc.fits", "cov.fits", "c0.fits"}) {
      skyweave::testing::expect_outside_readers_agree(s.d.file(name));
    }
  }
}

}  // namespace
