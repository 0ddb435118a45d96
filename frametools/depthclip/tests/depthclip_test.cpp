// depthclip as a program, exact: every output pixel against the test's
// own block sums (the pixels that exist, summed in long double from the
// floats) and both tests, on the rule's cases, a seeded map near both
// thresholds, the extreme thresholds and maps one pixel thin; and the
// copied header with the echo.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_checks.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "tests/support/run_program.h"

namespace {

using skyweave::synth::FitsImageData;
using skyweave::synth::FrameDescription;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The tool runs inside the temporary folder, so the bare file names in args resolve there.
ProgramResult run(const TempDir& d, const std::vector<std::string>& args) {
  return frametools::testing::run_tool("depthclip", d.path(), args);
}

// A map stored row by row, x running fastest, the order in which it is written to and read back
// from the FITS file. at() checks no range.
struct Map {
  int nx, ny;
  std::vector<float> v;
  Map(int w, int h, float fill) : nx(w), ny(h), v(static_cast<size_t>(w) * h, fill) {}
  float& at(int x, int y) { return v[static_cast<size_t>(y) * nx + x]; }
};

// The rule, pixel by pixel: the block of the pixels that exist.
std::vector<float> expected(const Map& m, double s, double b) {
  // Starts at 0, so only the pixels that pass both tests need writing.
  std::vector<float> out(m.v.size(), 0.0f);
  for (int y = 0; y < m.ny; ++y) {
    for (int x = 0; x < m.nx; ++x) {
      long double sum = 0;
      int n = 0;
      for (int j = y - 1; j <= y + 1; ++j) {
        for (int i = x - 1; i <= x + 1; ++i) {
          // Positions outside the map count neither in the sum nor in n, so n is 9 inside, 6 on an
          // edge and 4 in a corner of a map at least two pixels wide and high.
          if (i < 0 || j < 0 || i >= m.nx || j >= m.ny) continue;
          sum += m.v[static_cast<size_t>(j) * m.nx + i];
          ++n;
        }
      }
      const float v = m.v[static_cast<size_t>(y) * m.nx + x];
      // The sum is rounded to double before the comparison, as clip_coverage does it; comparing in
      // long double could decide a borderline block differently. A NaN pixel or sum fails its test
      // and leaves 0.
      if (v >= s && static_cast<double>(sum) >= b * n) out[static_cast<size_t>(y) * m.nx + x] = v;
    }
  }
  return out;
}

// Runs depthclip on the map and compares every pixel bit for bit.
FitsImageData run_exact(const Map& m, double s, double b, std::vector<std::string> extra = {}) {
  // Each call has a folder of its own, so repeated runs can reuse the same two file names.
  TempDir d;
  FrameDescription f;
  f.nx = m.nx;
  f.ny = m.ny;
  skyweave::synth::write_float_image(d.file("cov.fits"), f, m.v);
  std::vector<std::string> args = {"-i", "cov.fits", "-o", "clip.fits"};
  // s and b feed only the expected map; the program learns its thresholds from extra. Without
  // extra they must therefore equal depthclip's defaults, 0.95 and 0.8333333.
  args.insert(args.end(), extra.begin(), extra.end());
  const ProgramResult r = run(d, args);
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData out = skyweave::synth::read_fits_image(d.file("clip.fits"));
  const std::vector<float> want = expected(m, s, b);
  EXPECT_EQ(out.pixels.size(), want.size());
  long differ = 0;
  // Bounded by both sizes, because the size check above does not stop the test.
  for (size_t i = 0; i < want.size() && i < out.pixels.size(); ++i) {
    const float got = static_cast<float>(out.pixels[i]);
    // Compares the bits, so -0.0 in place of 0.0 counts as a difference. Counting gives one
    // failure for a map instead of one for each pixel.
    differ += std::memcmp(&got, &want[i], sizeof got) != 0;
  }
  EXPECT_EQ(differ, 0);
  return out;
}

TEST(DepthclipExact, CasesOfTheRule) {
  Map m(16, 16, 1.0f);
  // (3, 3): 1.0 amid 0.9 is kept (8.2); (8, 3) amid 0.8 is not (7.4).
  for (int j = 2; j <= 4; ++j) {
    for (int i = 2; i <= 4; ++i) m.at(i, j) = 0.9f;
  }
  m.at(3, 3) = 1.0f;
  for (int j = 2; j <= 4; ++j) {
    for (int i = 7; i <= 9; ++i) m.at(i, j) = 0.8f;
  }
  m.at(8, 3) = 1.0f;
  m.at(12, 3) = 0.94f;  // below 0.95 amid 1.0
  m.at(12, 8) = kNaN;   // its neighbours' blocks hold a NaN
  // At (2, 10) the block holds this pixel and eight of 1.0: 7.5 against 9b = 7.4999997, so it is
  // just kept.
  m.at(3, 10) = -0.5f;  // lowers its neighbours' sums
  m.at(4, 10) = -2.0f;
  // Edge (x = 0) and corner blocks near 6b and 4b.
  m.at(0, 6) = 0.84f;
  m.at(0, 7) = 0.8f;
  m.at(1, 6) = 0.8f;
  // This corner block sums to 0.97 + 0.6 + 0.9 + 0.97 = 3.44 against 4b = 3.3333332, so the corner
  // is kept.
  m.at(15, 15) = 0.97f;
  m.at(14, 15) = 0.6f;
  m.at(15, 14) = 0.9f;
  m.at(14, 14) = 0.97f;
  const FitsImageData out = run_exact(m, 0.95, 0.8333333);
  // Values fixed by hand, at row * 16 + column, which do not depend on expected().
  EXPECT_EQ(out.pixels[3 * 16 + 3], 1.0);
  EXPECT_EQ(out.pixels[3 * 16 + 8], 0.0);
  EXPECT_EQ(out.pixels[3 * 16 + 12], 0.0);
  EXPECT_EQ(out.pixels[8 * 16 + 12], 0.0);
  // This pixel is 1.0 itself and falls only because its block holds the NaN at (12, 8).
  EXPECT_EQ(out.pixels[8 * 16 + 11], 0.0);
  EXPECT_EQ(out.pixels[0], 1.0);  // a corner of 1.0: 4 >= 4b
}

TEST(DepthclipExact, SeededMapNearBothThresholds) {
  skyweave::synth::SeededRandom random(17);
  Map m(512, 512, 0.0f);
  for (float& v : m.v) {
    const double u = random.uniform();
    // Half the values lie within 0.001 of the single threshold, 0.949 to 0.951. The others spread
    // 0.15 to either side of the block threshold, about 0.683 to 0.983, and pull the block sums
    // down.
    v = static_cast<float>(u < 0.5 ? 0.95 + 0.002 * (random.uniform() - 0.5)
                                   : 0.8333333 + 0.3 * (random.uniform() - 0.5));
  }
  // A position can be drawn twice, so there are at most 50 NaN pixels.
  for (int k = 0; k < 50; ++k) m.v[static_cast<size_t>(random.uniform() * m.v.size())] = kNaN;
  run_exact(m, 0.95, 0.8333333);
  run_exact(m, 0.9, 0.85, {"-mins", "0.9", "-minb", "0.85"});
}

TEST(DepthclipExact, ExtremeThresholdsAndThinMaps) {
  skyweave::synth::SeededRandom random(23);
  Map m(20, 12, 0.0f);
  // Spreads the values from about -0.1 to 1.1, past both ends of the threshold range.
  for (float& v : m.v) v = static_cast<float>(random.uniform() * 1.2 - 0.1);
  m.at(5, 5) = kNaN;
  // Both ends of the accepted range belong to it, so 0 here and 1 below must run without an error.
  // At 0 negative pixels are still cleared.
  run_exact(m, 0.0, 0.0, {"-mins", "0", "-minb", "0"});
  run_exact(m, 1.0, 1.0, {"-mins", "1", "-minb", "1"});
  // With fewer than three columns or a single row, each of these maps is handled wholly by the
  // edge code, with no interior pixel.
  for (const auto& [nx, ny] : {std::pair<int, int>{1, 7}, {7, 1}, {1, 1}, {2, 5}}) {
    SCOPED_TRACE(::testing::Message() << nx << "x" << ny);
    Map thin(nx, ny, 1.0f);
    // In the 1 x 7 map this is (0, 2): it becomes 0, while the block of (0, 1), 1 + 1 + 0.6 = 2.6,
    // still reaches 3b = 2.4999999.
    if (thin.v.size() > 3) thin.v[2] = 0.6f;
    run_exact(thin, 0.95, 0.8333333);
  }
}

TEST(DepthclipOutput, HeaderCopiedAndThresholdsEchoed) {
  TempDir d;
  FrameDescription f;
  f.nx = 24;
  f.ny = 20;
  // A card that depthclip itself does not use, to show that the copy goes beyond the world
  // coordinates.
  f.extra_cards = {skyweave::synth::fits_card("TWRPOFFX", 17L)};
  skyweave::synth::write_float_image(d.file("cov.fits"), f, std::vector<float>(24 * 20, 1.0f));
  const ProgramResult r = run(d, {"-i", "cov.fits", "-o", "clip.fits", "-minb", "0.5"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const FitsImageData out = skyweave::synth::read_fits_image(d.file("clip.fits"));
  const std::vector<std::string> in = skyweave::synth::read_fits_cards(d.file("cov.fits"));
  frametools::testing::expect_cards_copied(out.cards, in,
                                           {"TWRPOFFX", "CRVAL1", "CRPIX2", "CD2_2", "CTYPE2"});
  EXPECT_EQ(skyweave::synth::keyword_string(out.cards, "DQKPROC").value_or(""), "depthclip");
  EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "DQKVERSN").value_or(0), 1.0);
  const std::vector<std::string> echo = frametools::testing::tool_keys(out.cards, "DQKPROC", "DQK");
  const std::vector<std::string> want = {"DQKPROC",  "DQKVERSN", "DQKIMAGE", "DQKRTIME",
                                         "DQKINFIL", "DQKOUTFL", "DQKMINSG", "DQKMINBK"};
  // The order follows the run: set-up, the two names from Parse_Input, then the thresholds from
  // Depthclip. DQKANCIL is not among them although run_tool passes -a.
  EXPECT_EQ(echo, want);
  // Not given on the command line: a default is echoed like a given value.
  EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "DQKMINSG").value_or(0), 0.95);
  EXPECT_EQ(skyweave::synth::keyword_double(out.cards, "DQKMINBK").value_or(0), 0.5);
  for (double v : out.pixels) ASSERT_EQ(v, 1.0);
  frametools::testing::expect_fitsverify(d.file("clip.fits"));
}

}  // namespace
