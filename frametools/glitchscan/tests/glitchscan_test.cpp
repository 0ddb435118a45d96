// glitchscan as a program: injected column pull-ups and channel bleeds
// found on seeded frames, every mask pixel against the detector rules
// applied by the test to the header's estimate, the rules' edge cases, the
// mask's header and the errors that end a run before the mask is written.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_checks.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/folder_files.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

ProgramResult run(const TempDir& d, const std::vector<std::string>& args) {
  return frametools::testing::run_tool("glitchscan", d.path(), args);
}

// A missing keyword gives NaN, which equals nothing, so a comparison with an expected number fails
// instead of passing by chance.
double header_number(const FitsImageData& image, const char* key) {
  const auto v = skyweave::synth::keyword_double(image.cards, key);
  return v ? *v : kNaN;
}

// The detectors as the test reads the rules, column by column and row by
// row; the parameters as given on the command line.
struct Rules {
  // Both detectors start switched off, and the default bits, 0 and 1, match the program's own.
  bool columns = false;
  double cpthr = 0, minlin = 0;
  int cpbit = 0;
  bool bleed = false;
  double botthr = 0, topthr = 0;
  double minlin_mb = kNaN, minflux = kNaN;  // NaN: not given
  int mxbit = 1;

  // The parameters as a namelist section (negative values cannot be
  // given on the command line).
  skyweave::synth::NamelistItems items() const {
    skyweave::synth::NamelistItems a;
    auto add = [&](const char* key, double v) {
      // 17 significant digits carry a double through text unchanged, so the program and
      // apply_rules work with the same thresholds.
      char b[40];
      std::snprintf(b, sizeof b, "%.17g", v);
      a.push_back({key, b});
    };
    if (columns) {
      a.push_back({"Do_ColumnPullup", "1"});
      a.push_back({"ColumnPullup_Bit", std::to_string(cpbit)});
      add("ColumnPullup_Threshold", cpthr);
      add("ColumnPullup_MinLine_Portion", minlin);
    }
    if (bleed) {
      a.push_back({"Do_MuxBleed", "1"});
      a.push_back({"MuxBleed_Bit", std::to_string(mxbit)});
      add("MuxBleed_Bottom_Threshold", botthr);
      add("MuxBleed_Top_Threshold", topthr);
      // A parameter left at NaN is not written at all, so the program sees it as not given. This
      // is how a test picks row mode or channel mode.
      if (!std::isnan(minlin_mb)) add("MaxBleed_MinLine_Portion", minlin_mb);
      if (!std::isnan(minflux)) add("Min_MuxBleed_Flux", minflux);
    }
    return a;
  }
};

struct Expected {
  std::vector<int> mask;
  int columns = 0, rows = 0;
  std::vector<int> flagged_columns;
  std::vector<std::pair<int, int>> flagged_channels;  // (row, channel); channel -1: the row
};

// Expected masks are built from the pixels as the program should see them: a caller that uses an
// input mask has to set the rejected pixels to NaN first. The mean and sigma are passed in, so an
// error in the estimate does not show up here as a detector error.
Expected apply_rules(const std::vector<double>& px, int nx, int ny, double mean, double sigma,
                     const Rules& r) {
  Expected e;
  e.mask.assign(px.size(), 0);
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * nx + x]; };
  if (r.columns) {
    const double below = mean - r.cpthr * sigma;
    for (int x = 0; x < nx; ++x) {
      int n = 0;
      // A NaN pixel compares false and adds nothing, so it lowers a column's count without
      // changing the minimum, which is taken from the full height ny.
      for (int y = 0; y < ny; ++y) n += at(x, y) < below;
      // Equality is not enough: with ny = 64 and a portion of 0.25, 16 low pixels leave the column
      // alone and 17 flag it.
      if (n <= static_cast<int>(ny * r.minlin)) continue;
      ++e.columns;
      e.flagged_columns.push_back(x);
      for (int y = 0; y < ny; ++y) {
        if (at(x, y) < below) e.mask[y * nx + x] |= 1 << r.cpbit;
      }
    }
  }
  if (!r.bleed) return e;
  const double lo = mean + r.botthr * sigma, hi = mean + r.topthr * sigma;
  auto band = [&](int x, int y) { return at(x, y) > lo && at(x, y) < hi; };
  for (int y = 0; y < ny; ++y) {
    // Without a flux every row is a candidate. With one, a row needs a single pixel above it.
    bool candidate = std::isnan(r.minflux);
    for (int x = 0; x < nx; ++x) candidate = candidate || at(x, y) > r.minflux;
    if (!candidate) continue;
    // Row mode: the candidate counts once, whether or not any of its pixels lies in the band.
    if (std::isnan(r.minlin_mb)) {
      ++e.rows;
      e.flagged_channels.push_back({y, -1});
      for (int x = 0; x < nx; ++x) {
        if (band(x, y)) e.mask[y * nx + x] |= 1 << r.mxbit;
      }
      continue;
    }
    for (int l = 0; l < 4; ++l) {
      int n = 0;
      // nx / 4 * 4 rounds the width down to a multiple of 4, so trailing columns outside the four
      // channels are skipped, as in the program.
      for (int x = l; x < nx / 4 * 4; x += 4) n += band(x, y);
      // Here equality does flag, the opposite of the column rule above.
      if (n < static_cast<int>(nx * r.minlin_mb)) continue;
      ++e.rows;
      e.flagged_channels.push_back({y, l});
      for (int x = l; x < nx / 4 * 4; x += 4) {
        if (band(x, y)) e.mask[y * nx + x] |= 1 << r.mxbit;
      }
    }
  }
  return e;
}

// A run's mask, read back, with the rules applied to the header's estimate.
struct Outcome {
  ProgramResult result;
  FitsImageData mask;
  Expected want;
};

// The caller must already have written frame.fits into the folder. The parameters go through
// rules.nl, and `extra` holds further command-line options, such as those of an input mask.
Outcome run_rules(const TempDir& d, const std::vector<double>& px, int nx, int ny, const Rules& r,
                  std::vector<std::string> extra = {}) {
  Outcome o;
  skyweave::synth::write_text_file(d.file("rules.nl"),
                                   skyweave::synth::class_namelist("GLITCHSCAN", r.items()));
  std::vector<std::string> args = {"-i", "frame.fits", "-or", "mask.fits", "-n", "rules.nl"};
  args.insert(args.end(), extra.begin(), extra.end());
  o.result = run(d, args);
  EXPECT_EQ(o.result.exit_status, 0) << o.result.output;
  // The status check above does not stop the function, so a missing file is recorded here and the
  // read is skipped.
  if (!fs::exists(d.file("mask.fits"))) {
    ADD_FAILURE() << "no mask";
    return o;
  }
  o.mask = skyweave::synth::read_fits_image(d.file("mask.fits"));
  // The estimate comes from the mask's own header, so the rules are applied with the very numbers
  // the program used.
  o.want = apply_rules(px, nx, ny, header_number(o.mask, "GZKIMAVE"),
                       header_number(o.mask, "GZKIMSIG"), r);
  return o;
}

void expect_mask_equals_rules(const Outcome& o, const Rules& r) {
  // A size mismatch leaves this helper before the loop can index past the shorter of the two.
  ASSERT_EQ(o.mask.pixels.size(), o.want.mask.size());
  // Counting the differences gives one failure with a total, not one for each pixel of a wrong
  // mask.
  long differ = 0;
  for (size_t i = 0; i < o.want.mask.size(); ++i) differ += o.mask.pixels[i] != o.want.mask[i];
  EXPECT_EQ(differ, 0);
  // The count keywords are echoed only by a detector that ran, so each is compared only when its
  // detector was on.
  if (r.columns) {
    EXPECT_EQ(header_number(o.mask, "GZKNCLMS"), o.want.columns);
  }
  if (r.bleed) {
    EXPECT_EQ(header_number(o.mask, "GZKNROWS"), o.want.rows);
  }
}

// 256 x 256 seeded frames (background 100, sigma 2, stars) with three
// columns pulled 8 sigma below the sky in 70 % of their rows and two rows
// whose channel 1 lies 6 sigma above it; each bleed row holds a bright
// spike above every star's core.
struct InjectedFrame {
  FrameDescription frame;
  std::vector<double> px;
  std::vector<int> columns = {37, 120, 201};
  std::vector<int> rows;
};

// Each k changes the noise, the stars and the positions. For k = 3 the first column is 40 and the
// rows are 81 and 165.
InjectedFrame injected_frame(int k) {
  InjectedFrame f;
  f.frame.nx = f.frame.ny = 256;
  f.frame.background = 100.0;
  f.frame.noise_sigma = 2.0;
  f.frame.noise_seed = 10 + k;
  f.frame.random_stars = {20, static_cast<std::uint64_t>(30 + k), 1000.0, 5000.0, 1.2, 2.0, 8.0};
  f.px = skyweave::synth::frame_pixels(f.frame);
  f.columns[0] += k;
  f.rows = {60 + 7 * k, 180 - 5 * k};
  for (int x : f.columns) {
    for (int y = 0; y < 256; ++y) {
      // 37 and 10 share no factor, so ten consecutive rows give ten different remainders and
      // exactly 7 of them are pulled. Over 256 rows that is at least 175, well above the 128 that
      // injected_rules asks for. The 16 subtracted is 8 times the noise of 2.
      if ((y * 37 + x) % 10 < 7) f.px[y * 256 + x] -= 16.0;
    }
  }
  for (int y : f.rows) {
    // Starting at 1 in steps of 4 covers the 64 pixels of channel 1, each raised by 6 times the
    // noise.
    for (int x = 1; x < 256; x += 4) f.px[y * 256 + x] += 12.0;
    // Column 130 is 4 * 32 + 2, in channel 2, so the spike does not replace a raised pixel of
    // channel 1. It makes the row a candidate in row mode, and lies above the band itself.
    f.px[y * 256 + 130] = 5000.0;
  }
  return f;
}

void write_pixels(const std::string& path, const FrameDescription& frame,
                  const std::vector<double>& px) {
  // The file holds floats, so the program sees each double rounded to single precision.
  skyweave::synth::write_float_image(path, frame, std::vector<float>(px.begin(), px.end()));
}

// Both detectors in channel mode: columns more than half 5 sigma below
// the sky, channels a fifth of the row width in the band 5 to 20 sigma.
Rules injected_rules() {
  Rules r;
  r.columns = r.bleed = true;
  r.cpthr = 5.0;
  r.minlin = 0.5;
  r.botthr = 5.0;
  r.topthr = 20.0;
  // This needs (int)(256 * 0.2) = 51 of a channel's 64 pixels in the band.
  r.minlin_mb = 0.2;
  return r;
}

TEST(GlitchscanDetection, InjectedColumnsAndChannelsAreFoundAndNothingElse) {
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    TempDir d;
    const InjectedFrame f = injected_frame(k);
    write_pixels(d.file("frame.fits"), f.frame, f.px);
    const Rules channel = injected_rules();
    Rules row = channel;
    // Dropping the portion and giving a flux turns the same rules into row mode. Both runs use one
    // folder, so the second writes over the first one's mask.
    row.minlin_mb = kNaN;
    row.minflux = 2000.0;
    for (const Rules& r : {channel, row}) {
      const Outcome o = run_rules(d, f.px, 256, 256, r);
      expect_mask_equals_rules(o, r);
      // The mask has just been matched to the rules. Matching the rules to the injected positions
      // as well shows that the program found those and no others.
      EXPECT_EQ(o.want.flagged_columns, f.columns);
      std::vector<std::pair<int, int>> injected;
      // Channel mode is the case without a flux and expects channel 1 of each row; row mode
      // expects the row itself, written as -1.
      for (int y : f.rows) injected.push_back({y, std::isnan(r.minflux) ? 1 : -1});
      EXPECT_EQ(o.want.flagged_channels, injected);
      EXPECT_NE(o.result.output.find("Detected 3 bad columns\n"), std::string::npos);
      // The text is the same in both modes, because each of the two rows has exactly one flagged
      // channel.
      EXPECT_NE(o.result.output.find("Detected 2 bad rows\n"), std::string::npos);
    }
  }
}

// A 64 x 64 sky of 100 and 101 (closest gap 1, so the first window, of
// half-width 4096, holds every value and the estimate is the mean and
// spread of all finite pixels), with pulled pixels of 0 and bleed pixels
// of 200; the thresholds put the column limit at 50 and the band at
// (150, 250) in units of that estimate.
struct SmallFrame {
  std::vector<double> px = std::vector<double>(64 * 64);
  std::vector<bool> masked = std::vector<bool>(64 * 64, false);
  SmallFrame() {
    // A chessboard of the two values makes neighbours within a row differ by exactly 1. The last
    // pixel of a row equals the first of the next, and an equal pair does not seed the window.
    for (int i = 0; i < 64 * 64; ++i) px[i] = 100 + (i / 64 + i % 64) % 2;
  }
  void set(int x, int y, double v) { px[y * 64 + x] = v; }
  void pull(int x, int rows) {
    // Only odd rows are pulled, starting at row 1, so `rows` may be at most 32. pull(20, 17)
    // reaches rows 1 to 33.
    for (int y = 0; y < rows; ++y) set(x, 2 * y + 1, 0.0);
  }
  void bleed(int y, int channel, int count) {
    // Fills the first `count` pixels of the channel from the left; a channel has 16, so `count`
    // may not exceed that.
    for (int k = 0; k < count; ++k) set(4 * k + channel, y, 200.0);
  }
  // Mean and spread of the finite pixels the masks leave.
  void estimate(double* mean, double* sigma) const {
    // The pixel values are whole numbers, so these sums are exact and do not depend on the order
    // of adding.
    double s = 0, s2 = 0;
    long n = 0;
    for (size_t i = 0; i < px.size(); ++i) {
      if (std::isnan(px[i]) || masked[i]) continue;
      ++n;
      s += px[i];
      s2 += px[i] * px[i];
    }
    *mean = s / n;
    *sigma = std::sqrt(s2 / n - *mean * *mean);
  }
  // Call this after the pixels are in place, since the thresholds are worked out from their mean
  // and sigma. Each inverts the program's formula: mean - cpthr * sigma gives 50 again. The
  // minimum portions and the flux are left to the caller.
  Rules rules(bool columns, bool bleed) const {
    double mean = 0, sigma = 0;
    estimate(&mean, &sigma);
    Rules r;
    r.columns = columns;
    r.cpthr = (mean - 50.0) / sigma;
    r.bleed = bleed;
    r.botthr = (150.0 - mean) / sigma;
    r.topthr = (250.0 - mean) / sigma;
    return r;
  }
};

TEST(GlitchscanRules, EdgeCasesOfTheDetectors) {
  struct Case {
    const char* what;
    SmallFrame frame;
    Rules rules;
    int columns, rows;  // -1: not echoed
  };
  std::vector<Case> cases;
  // The frame and the rules are copied into the case, so changing f afterwards gives a new case
  // and leaves the earlier one alone.
  auto add = [&](const char* what, const SmallFrame& f, Rules r, int columns, int rows) {
    cases.push_back({what, f, r, columns, rows});
  };
  {
    SmallFrame f;
    f.pull(10, 16);  // (int)(64 * 0.25) = 16 below: not flagged
    f.pull(20, 17);  // one more: flagged
    Rules r = f.rules(true, false);
    r.minlin = 0.25;
    add("a column needs more than the minimum count", f, r, 1, -1);
    // Pulled pixels start at row 1, so this removes one of them. The estimate shifts slightly and
    // the limit with it, but it stays far from both 0 and 100.
    f.set(20, 1, kNaN);  // the 17 become 16 with a NaN
    add("a NaN pixel is never below the threshold", f, r, 0, -1);
  }
  {
    SmallFrame f;
    f.bleed(5, 2, 8);  // (int)(64 * 0.125) = 8 in band: flagged
    f.bleed(9, 0, 7);  // one fewer: not
    Rules r = f.rules(false, true);
    r.minlin_mb = 0.125;
    add("a channel with exactly the minimum count is flagged", f, r, -1, 1);
    // Column 6 is 4 * 1 + 2, the second of the 8 raised pixels in channel 2, so 7 are left, one
    // short of the minimum.
    f.set(6, 5, kNaN);
    add("a NaN pixel is never in the band", f, r, -1, 0);
  }
  {
    SmallFrame f;
    f.bleed(5, 3, 16);  // a whole channel: 16 < (int)(64 * 0.3) = 19
    Rules r = f.rules(false, true);
    r.minlin_mb = 0.3;
    add("portion 0.3 in channel mode flags nothing", f, r, -1, 0);
  }
  {
    SmallFrame f;
    // These pixels are 200, below the flux of 300, so row 12 never becomes a candidate although
    // they lie in the band.
    f.bleed(12, 1, 10);  // in band but nothing above the flux
    f.bleed(30, 2, 10);
    // 400 makes row 30 a candidate but is above the band's top of 250, so this pixel itself gets
    // no bit.
    f.set(33, 30, 400.0);
    f.set(34, 40, kNaN);  // a NaN is never above the flux
    Rules r = f.rules(false, true);
    r.minflux = 300.0;
    add("row mode flags only rows with a pixel above the flux", f, r, -1, 1);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    // Only the size and the header come from the description; the pixel values are those of the
    // case.
    FrameDescription desc;
    desc.nx = desc.ny = 64;
    write_pixels(d.file("frame.fits"), desc, c.frame.px);
    const Outcome o = run_rules(d, c.frame.px, 64, 64, c.rules);
    expect_mask_equals_rules(o, c.rules);
    // The mask equals the rules' result by now, so this checks that the rules give the answer the
    // case was built for.
    if (c.columns >= 0) {
      EXPECT_EQ(o.want.columns, c.columns);
    }
    if (c.rows >= 0) {
      EXPECT_EQ(o.want.rows, c.rows);
    }
  }
}

// Rejected pixels count nowhere: a pulled pixel the mask rejects leaves
// its column at the minimum, and the estimate leaves them out.
TEST(GlitchscanRules, NumberedMaskRejectsPixelsEverywhere) {
  TempDir d;
  SmallFrame f;
  f.pull(20, 17);
  // Row 3 is one of the odd rows that pull() set to 0, so column 20 drops from 17 low pixels to
  // 16, which is the minimum and not above it.
  f.masked[3 * 64 + 20] = true;  // a pulled pixel
  f.masked[0] = f.masked[1] = f.masked[64 * 64 - 1] = true;
  FrameDescription desc;
  desc.nx = desc.ny = 64;
  write_pixels(d.file("frame.fits"), desc, f.px);
  // Entries are x, y and mask value. With -mv1 4 the values 4, 6 and 12 reject their pixel because
  // they contain bit value 4; the 1 at (5, 5) does not, so that pixel still counts.
  skyweave::synth::write_mask(d.file("m.fits"), desc,
                              {{20, 3, 4}, {0, 0, 4}, {1, 0, 6}, {63, 63, 12}, {5, 5, 1}});
  Rules r = f.rules(true, false);
  r.minlin = 0.25;
  // The file keeps the original values, and only the test's copy gets NaN where the mask rejects.
  // The two agree only if the program really drops those pixels.
  std::vector<double> px = f.px;
  for (size_t i = 0; i < px.size(); ++i) {
    if (f.masked[i]) px[i] = kNaN;
  }
  const Outcome o = run_rules(d, px, 64, 64, r, {"-nmask", "1", "-m1", "m.fits", "-mv1", "4"});
  expect_mask_equals_rules(o, r);
  EXPECT_EQ(o.want.columns, 0);
  double mean = 0, sigma = 0;
  f.estimate(&mean, &sigma);
  EXPECT_NEAR(header_number(o.mask, "GZKIMAVE"), mean, 1e-9 * mean);
  EXPECT_NEAR(header_number(o.mask, "GZKIMSIG"), sigma, 1e-9 * sigma);
}

// One bit for both detectors, with a column pulled into the bleed band
// of a flagged row: its pixels hold that bit only, never the next.
TEST(GlitchscanRules, OneBitForBothDetectorsIsNeverCarried) {
  TempDir d;
  SmallFrame f;
  // 30 low pixels against a minimum of (int)(64 * 0.25) = 16, so the column is flagged whatever
  // the bleed detector does.
  f.pull(20, 30);
  f.set(7, 1, 400.0);  // row 1 holds pulled pixels and a pixel above the flux
  FrameDescription desc;
  desc.nx = desc.ny = 64;
  write_pixels(d.file("frame.fits"), desc, f.px);
  Rules r = f.rules(true, true);
  r.minlin = 0.25;
  // Both detectors write 1 << 3 = 8. Adding the bit a second time would give 16, the next bit,
  // while OR leaves 8.
  r.cpbit = r.mxbit = 3;
  double mean = 0, sigma = 0;
  f.estimate(&mean, &sigma);
  // These replace the band that rules() set, which would have held none of the pulled pixels.
  r.botthr = (-10.0 - mean) / sigma;  // the band (-10, 10) holds the pulled pixels
  r.topthr = (10.0 - mean) / sigma;
  r.minflux = 300.0;
  const Outcome o = run_rules(d, f.px, 64, 64, r);
  EXPECT_EQ(o.want.columns, 1);
  EXPECT_EQ(o.want.rows, 1);
  ASSERT_EQ(o.mask.pixels.size(), 64u * 64u);
  // This pixel is flagged twice, by its column and by row 1. The one in row 3 is flagged by its
  // column only, since row 1 alone has a pixel above the flux.
  EXPECT_EQ(o.mask.pixels[1 * 64 + 20], 8.0);
  EXPECT_EQ(o.mask.pixels[3 * 64 + 20], 8.0);
  for (double v : o.mask.pixels) EXPECT_TRUE(v == 0.0 || v == 8.0) << v;
}

TEST(GlitchscanOutput, NoDetectorGivesAnEmptyMaskWithTheEstimate) {
  // The first run leaves out both switches; the second gives 2 and 0, which must count as off
  // because only 1 starts a detector.
  for (const std::vector<std::string>& extra :
       {std::vector<std::string>{}, std::vector<std::string>{"-do_clplp", "2", "-do_mxbld", "0"}}) {
    TempDir d;
    SmallFrame f;
    f.pull(20, 30);
    FrameDescription desc;
    desc.nx = desc.ny = 64;
    write_pixels(d.file("frame.fits"), desc, f.px);
    // With these values column 20 would be flagged, 30 low pixels against a minimum of 6. An empty
    // mask therefore shows that giving thresholds does not start the detector.
    std::vector<std::string> args = {"-i",     "frame.fits", "-or",     "mask.fits",
                                     "-cpthr", "1",          "-minlin", "0.1"};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const FitsImageData m = skyweave::synth::read_fits_image(d.file("mask.fits"));
    for (double v : m.pixels) ASSERT_EQ(v, 0.0);
    double mean = 0, sigma = 0;
    f.estimate(&mean, &sigma);
    EXPECT_NEAR(header_number(m, "GZKIMAVE"), mean, 1e-9 * mean);
    EXPECT_NEAR(header_number(m, "GZKIMSIG"), sigma, 1e-9 * sigma);
    // A detector that did not run must leave no keyword, not even its default bit or a count of 0.
    for (const char* key : {"GZKCPBIT", "GZKCPTHR", "GZKNCLMS", "GZKMXBIT", "GZKNROWS"}) {
      EXPECT_FALSE(skyweave::synth::find_card(m.cards, key)) << key;
    }
  }
}

// An all-NaN frame: the estimate is NaN, echoed as such, and nothing is
// flagged; a constant frame gives its value with sigma 0.
TEST(GlitchscanOutput, DegenerateFramesFlagNothing) {
  for (double value : {kNaN, 1234.567}) {
    TempDir d;
    SmallFrame f;
    for (double& v : f.px) v = value;
    FrameDescription desc;
    desc.nx = desc.ny = 64;
    write_pixels(d.file("frame.fits"), desc, f.px);
    Rules r;
    r.columns = r.bleed = true;
    // On the constant frame the limit equals the pixel value and nothing is strictly below it. A
    // minimum of 0 still flags no column, because a column needs more than 0.
    r.cpthr = 0.0;
    r.minlin = 0.0;
    r.botthr = -1.0;
    r.topthr = 1.0;
    // The minimum is (int)(64 * 0.1) = 6. A portion of 0 would make it 0, and every channel would
    // be counted without holding an in-band pixel.
    r.minlin_mb = 0.1;
    const Outcome o = run_rules(d, f.px, 64, 64, r);
    if (std::isnan(value)) {
      // A keyword card has no numeric form for NaN, so it is looked for as a string.
      EXPECT_EQ(skyweave::synth::keyword_string(o.mask.cards, "GZKIMAVE").value_or(""), "NaN");
      EXPECT_EQ(skyweave::synth::keyword_string(o.mask.cards, "GZKIMSIG").value_or(""), "NaN");
    } else {
      // The expected value is the float nearest to 1234.567, because the frame is stored in single
      // precision.
      EXPECT_NEAR(header_number(o.mask, "GZKIMAVE"), 1234.567f, 1e-9 * 1234.567);
      EXPECT_EQ(header_number(o.mask, "GZKIMSIG"), 0.0);
    }
    for (double v : o.mask.pixels) ASSERT_EQ(v, 0.0);
    EXPECT_EQ(header_number(o.mask, "GZKNROWS"), 0.0);
    EXPECT_EQ(header_number(o.mask, "GZKNCLMS"), 0.0);
  }
}

TEST(GlitchscanOutput, HeaderCopiesTheWcsInSinglePrecisionAndEchoesInOrder) {
  TempDir d;
  const InjectedFrame f = injected_frame(0);
  FrameDescription desc = f.frame;
  // These coordinates have more digits than a float can hold, so a copy made in double precision
  // would fail the comparison below.
  desc.ra = 150.123456789012;
  desc.dec = 2.987654321098;
  desc.crpix1 = 128.123456789;
  write_pixels(d.file("frame.fits"), desc, f.px);
  Rules r = injected_rules();
  // With the portion already given, the run stays in channel mode; adding the flux gives both of
  // these keywords a value to echo.
  r.minflux = 2000.0;
  const Outcome o = run_rules(d, f.px, 256, 256, r);
  const FitsImageData& m = o.mask;
  EXPECT_EQ(m.bitpix, 8);
  EXPECT_EQ(skyweave::synth::keyword_string(m.cards, "GZKPROC").value_or(""), "glitchscan");
  EXPECT_EQ(header_number(m, "GZKVERSN"), 1.2);
  const std::vector<std::string> in = skyweave::synth::read_fits_cards(d.file("frame.fits"));
  for (const char* key :
       {"CRVAL1", "CRVAL2", "CRPIX1", "CRPIX2", "CD1_1", "CD1_2", "CD2_1", "CD2_2"}) {
    const auto want = skyweave::synth::keyword_double(in, key);
    ASSERT_TRUE(want) << key;
    // A float keyword holds the single-precision value to 7 digits.
    char single[32];
    // Rounds the input to float, prints it with 7 digits and reads it back, which gives the number
    // the header should hold.
    std::snprintf(single, sizeof single, "%.7G", static_cast<float>(*want));
    EXPECT_EQ(header_number(m, key), std::strtod(single, nullptr)) << key;
  }
  EXPECT_EQ(skyweave::synth::keyword_string(m.cards, "CTYPE1"),
            skyweave::synth::keyword_string(in, "CTYPE1"));
  const std::vector<std::string> echo = frametools::testing::tool_keys(m.cards, "GZKINFIL", "GZK");
  // The order follows the run: file names, the estimate, the column parameters with their count,
  // then the bleed parameters with theirs.
  const std::vector<std::string> want = {"GZKINFIL", "GZKOUTMK", "GZKIMAVE", "GZKIMSIG", "GZKCPBIT",
                                         "GZKMINLN", "GZKCPTHR", "GZKNCLMS", "GZKMXBIT", "GZKMINFL",
                                         "GZKBOTTM", "GZKTOP",   "GZKMLNMB", "GZKNROWS"};
  EXPECT_EQ(echo, want);
  frametools::testing::expect_fitsverify(d.file("mask.fits"));
}

TEST(GlitchscanErrors, EachEndsTheRunBeforeTheMask) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string message;
    long code;
  };
  const std::vector<std::string> columns = {"-do_clplp", "1", "-cpthr", "5", "-minlin", "0.5"};
  const std::vector<std::string> bleed = {"-do_mxbld", "1", "-botthr",  "5",
                                          "-topthr",   "9", "-minflux", "300"};
  // Builds a command line from a working set: `b` is appended, and the option named in `drop` is
  // left out together with its value. Dropping "-cpthr" from the columns set removes "-cpthr" and
  // "5".
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b,
                 std::vector<std::string> drop = {}) {
    std::vector<std::string> out = {"-i", "frame.fits", "-or", "mask.fits"};
    for (size_t k = 0; k < a.size(); ++k) {
      if (!drop.empty() && a[k] == drop[0]) {
        // Steps over the option's value as well; left behind, the value would be read as an
        // argument of its own.
        ++k;
        continue;
      }
      out.push_back(a[k]);
    }
    out.insert(out.end(), b.begin(), b.end());
    return out;
  };
  const std::vector<Case> cases = {
      {"no input name", {"-or", "mask.fits"}, "missing input filename", 0x250057},
      {"no output name", {"-i", "frame.fits"}, "missing input filename", 0x250057},
      {"no column threshold", with(columns, {}, {"-cpthr"}), "column pullup threshold is not set",
       0x270040},
      {"no column portion", with(columns, {}, {"-minlin"}), "min line portion is not set",
       0x270040},
      {"neither flux nor portion", with(bleed, {}, {"-minflux"}),
       "min line portion and min flux are not set", 0x270040},
      {"no bottom threshold", with(bleed, {}, {"-botthr"}), "bottom threshold is not set",
       0x270040},
      {"no top threshold", with(bleed, {}, {"-topthr"}), "top threshold is not set", 0x270040},
      {"a mask of another size", with({"-nmask", "1", "-m1", "small.fits", "-mv1", "1"}, {}),
       "input image and  a Mask are of different sizes", 0x270048},
      {"column bit 8", with(columns, {"-clmnbit", "8"}), "ColumnPullup_Bit should be from 0 to 7",
       0x270049},
      {"bleed bit 9", with(bleed, {"-mxbit", "9"}), "MuxBleed_Bit should be from 0 to 7", 0x270049},
      {"column bit -1", with(columns, {"-n", "bit.nl"}), "ColumnPullup_Bit should be from 0 to 7",
       0x270049},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    FrameDescription desc;
    desc.nx = desc.ny = 64;
    desc.background = 100;
    skyweave::synth::write_frame(d.file("frame.fits"), desc);
    FrameDescription small = desc;
    // Only the width differs, 32 against 64, which is enough for the overlay to be refused.
    small.nx = 32;
    skyweave::synth::write_mask(d.file("small.fits"), small, {});
    skyweave::synth::write_text_file(
        d.file("bit.nl"),
        skyweave::synth::class_namelist("GLITCHSCAN", {{"ColumnPullup_Bit", "-1"}}));
    // An existing mask under the output name shows whether a failed run has already opened or
    // replaced it.
    skyweave::synth::write_text_file(d.file("mask.fits"), "an older mask");
    // Taken once every input is written, so any difference after the run comes from the program.
    const skyweave::testing::FolderFiles before = skyweave::testing::folder_files(d.path());
    const ProgramResult r = run(d, c.args);
    frametools::testing::expect_fatal_run(r, c.message, c.code);
    skyweave::testing::expect_folder_kept(before, skyweave::testing::folder_files(d.path()));
  }
}

TEST(GlitchscanUsage, UsageTextAndUnknownArguments) {
  TempDir d;
  // An empty argument list makes the program print its usage and stop.
  const ProgramResult usage = skyweave::testing::run_program("glitchscan", {}, d.path(), 30);
  const std::string want = skyweave::synth::read_text_file(skyweave::testing::source_dir() +
                                                           "/frametools/glitchscan/tests/data/"
                                                           "usage.txt");
  // Only the beginning is compared, because the status lines checked below follow the usage text.
  EXPECT_EQ(usage.output.substr(0, want.size()), want);
  EXPECT_EQ(usage.exit_status, 0x4B);
  EXPECT_NE(usage.output.find("Status Message: 0x004b"), std::string::npos) << usage.output;
  EXPECT_NE(usage.output.find("from Function 0x001c"), std::string::npos) << usage.output;

  FrameDescription desc;
  desc.nx = desc.ny = 16;
  desc.background = 1;
  skyweave::synth::write_frame(d.file("frame.fits"), desc);
  skyweave::synth::write_mask(d.file("m.fits"), desc, {});
  const ProgramResult r = run(d, {"-i", "frame.fits", "-or", "mask.fits", "-m12", "m.fits", "-mv3",
                                  "1", "-mx", "-m1a", "-nmask", "0", "-cpthr", "-5"});
  // Unknown arguments are reported but do not end the run. No detector is switched on, so the
  // incomplete parameters do not matter either.
  EXPECT_EQ(r.exit_status, 0) << r.output;
  for (const char* known : {"-m12", "-mv3", "-i", "-or", "-cpthr"}) {
    EXPECT_EQ(r.output.find("\"" + std::string(known) + "\" is not known"), std::string::npos)
        << known;
  }
  // The -5 after -cpthr is reported as an argument of its own, which is why negative values go
  // through a namelist in the other tests. In -m1a the letter after the digit keeps it from
  // matching a numbered mask option such as -m12.
  for (const char* unknown : {"-mx", "-m1a", "-nmask", "-5"}) {
    EXPECT_NE(r.output.find("argument on the command line \"" + std::string(unknown) +
                            "\" is not known\n"),
              std::string::npos)
        << unknown;
  }
}

}  // namespace
