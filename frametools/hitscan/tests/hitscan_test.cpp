// hitscan as a program: detection of injected hits against their truth,
// every mask pixel and counter against the test's own thresholds, groups
// and tests, the small cases of the tests, the mends, the output header,
// and the errors that end a run before any mask is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "frametools/common/tests/frame_tool_test_support.h"
#include "frametools/hitscan/hitscan.h"
#include "synth/fits_frames.h"
#include "synth/fits_readback.h"
#include "synth/radiation_hits.h"
#include "synth/regridded_frames.h"
#include "synth/seeded_random.h"
#include "synth/temp_dir.h"
#include "synth/text_files.h"
#include "tests/support/python_check.h"
#include "tests/support/run_program.h"

namespace {

namespace fs = std::filesystem;
using skyweave::synth::FrameDescription;
using skyweave::synth::MaskBits;
using skyweave::synth::TempDir;
using skyweave::testing::ProgramResult;

// Blanks pixels in the test images and stands for the missing threshold when the model finds no
// finite pixel.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The default limit suits the small frames; the test with very many groups passes a shorter one,
// because there the end of the run is itself under test.
ProgramResult run(const TempDir& d, std::vector<std::string> args, unsigned limit_s = 60) {
  return frametools_test::run_tool("hitscan", d, std::move(args), limit_s);
}

using frametools_test::plain_frame;

void write_image(const TempDir& d, const std::string& name, const FrameDescription& f,
                 const std::vector<double>& pixels) {
  // The doubles are narrowed to float here, so a model that is to agree at the thresholds must
  // narrow its own copy in the same way.
  skyweave::synth::write_float_image(d.file(name), f,
                                     std::vector<float>(pixels.begin(), pixels.end()));
}

std::vector<long> read_mask(const TempDir& d, const std::string& name) {
  const auto image = skyweave::synth::read_fits_image(d.file(name));
  return std::vector<long>(image.pixels.begin(), image.pixels.end());
}

// ------------------------------------------------------------- the model

// The test's own run: thresholds, groups, the three tests and the mask.
struct Settings {
  bool snr = false;
  bool corners = false;
  // With image_input these two are factors of sigma above the mean; with snr set they are compared
  // with the pixel values as they stand.
  double segthr = 3.0, rhthr = 6.0;
  int max_area = 3, min_area = 5;
  double streakness = 1.0, thickness = 1.5, rectangle = 4.0;
  bool small = true, streak1 = false, streak2 = false;
  int bit = 0;
};

// Spells out every setting, even those equal to the program's defaults, so that program and model
// run on the same values whatever the defaults are.
std::vector<std::string> settings_args(const Settings& s) {
  auto num = [](double v) {
    char b[32];
    // Seventeen significant digits bring a double back unchanged, so a value such as 0.86 reaches
    // the program without a rounding that could tip a close test.
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  return {"-tyi", s.snr ? "snr_input" : "image_input", "-tyn",
          s.corners ? "sides_and_corners" : "sides_only", "-segthr", num(s.segthr), "-rhthr",
          num(s.rhthr), "-max", std::to_string(s.max_area), "-min", std::to_string(s.min_area),
          "-str", num(s.streakness), "-thick", num(s.thickness), "-rect", num(s.rectangle),
          "-small", s.small ? "1" : "0", "-streak1", s.streak1 ? "1" : "0", "-streak2",
          s.streak2 ? "1" : "0", "-ib", std::to_string(s.bit)};
}

// Mean plus k sigma of the finite pixels, clipped while the cut falls, at
// most `passes` clipped passes.
std::pair<double, double> model_thresholds(const std::vector<double>& v, double k1, double k2,
                                           int passes = 10) {
  // One pass over the pixels at or below the cut. It returns how many were used, and the caller
  // needs that count because the mean of no pixels is NaN.
  auto stats = [&](double cut, double* mean, double* sigma) {
    double s = 0, q = 0;
    long n = 0;
    for (double x : v) {
      // NaN compares false with any cut, so it needs its own test; without it one blank pixel
      // would turn both sums into NaN.
      if (std::isnan(x) || x > cut) continue;
      const double f = static_cast<float>(x);
      s += f;
      q += f * f;
      ++n;
    }
    *mean = s / n;
    *sigma = std::sqrt(std::max(0.0, q / n - *mean * *mean));
    return n;
  };
  double m, sg;
  // The first pass has no cut. With no usable pixel the segmentation threshold becomes NaN and the
  // second value is handed back as the bare factor.
  if (stats(std::numeric_limits<double>::infinity(), &m, &sg) == 0) return {kNaN, k2};
  double cut = m + k1 * sg, clipped = cut;
  // Take nine pixels of 0 and one of 10 with k1 = 1: mean 1 and sigma 3 give the cut 4. The first
  // clipped pass drops the 10 and lowers the cut to 0; the second keeps all nine zeros, the cut
  // holds at 0 and the loop ends.
  for (int p = 1; p <= passes; ++p) {
    stats(cut, &m, &sg);
    clipped = m + k1 * sg;
    if (p == passes || !(clipped < cut)) break;
    cut = clipped;
  }
  // The second threshold has no clipping of its own: it takes the mean and sigma of the last pass
  // made for the first one.
  return {clipped, m + k2 * sg};
}

// Groups and their pixels are counted for each test apart, so a group that passes two tests adds
// to both pairs.
struct Counters {
  long radhit_pixels = 0, radhits = 0, streak1_pixels = 0, streaks1 = 0, streak2_pixels = 0,
       streaks2 = 0;
};

// What a run should give: the thresholds in force, the number of groups before any test, the final
// mask and the counters. The mask holds the status bits as well as the new one.
struct Model {
  double ts = 0, tr = 0;
  long groups = 0;
  std::vector<long> mask;
  Counters counts;
};

// Groups: union-find over the pixels that may join (v >= T_s by sides, or
// |v| >= T_s with corners); a group is a part holding a seed (v >= T_s),
// ordered by its first seed in scan order.
std::vector<std::vector<long>> model_groups(const std::vector<double>& v, long nx, long ny,
                                            double ts, bool corners) {
  const long n = nx * ny;
  // With corners a pixel at -4 joins a group at threshold 3, yet it can't start one, since a seed
  // must reach the threshold without the absolute value.
  auto joins = [&](long i) { return corners ? std::fabs(v[i]) >= ts : v[i] >= ts; };
  std::vector<long> parent(n);
  std::iota(parent.begin(), parent.end(), 0);
  // Follows the parents up to the root and points each visited pixel at its grandparent on the
  // way, which keeps the chains short in large groups.
  std::function<long(long)> root = [&](long i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  };
  for (long y = 0; y < ny; ++y) {
    for (long x = 0; x < nx; ++x) {
      const long i = y * nx + x;
      if (!joins(i)) continue;
      // The left neighbour and those in the row above are enough, because each pair is met once,
      // from its later pixel. The two side neighbours come first, so sides_only can stop after k =
      // 1.
      const long nb[4][2] = {{x - 1, y}, {x, y - 1}, {x - 1, y - 1}, {x + 1, y - 1}};
      for (int k = 0; k < (corners ? 4 : 2); ++k) {
        const long px = nb[k][0], py = nb[k][1];
        // The bounds are tested before joins reads the pixel. There is no test against ny, since
        // py is never below the current row.
        if (px < 0 || py < 0 || px >= nx || joins(py * nx + px) == false) continue;
        parent[root(py * nx + px)] = root(i);
      }
    }
  }
  std::map<long, long> seed_of_root;  // root -> first seed
  // The scan runs upward and keeps the first entry for each root, so the stored seed is the
  // earliest one of its part.
  for (long i = 0; i < n; ++i)
    if (v[i] >= ts && !seed_of_root.count(root(i))) seed_of_root[root(i)] = i;
  // Keyed by seed index, so walking the map yields the groups in the order of their first seeds.
  std::map<long, std::vector<long>> by_seed;
  for (long i = 0; i < n; ++i) {
    if (!joins(i)) continue;
    auto it = seed_of_root.find(root(i));
    // A part without a seed is dropped, such as a lone pixel at -4 when corners are on.
    if (it != seed_of_root.end()) by_seed[it->second].push_back(i);
  }
  std::vector<std::vector<long>> groups;
  for (auto& [seed, pixels] : by_seed) {
    // The seed is put in front because model_run measures offsets from g[0]. It need not be the
    // first pixel in scan order: with corners a -4 to the left of a 7 comes before it.
    std::vector<long> g = {seed};
    for (long p : pixels)
      if (p != seed) g.push_back(p);
    groups.push_back(g);
  }
  return groups;
}

// The pixels as the program reads them: the file holds floats.
Model model_run(const std::vector<double>& exact, long nx, long ny, const Settings& s,
                const std::vector<long>& status = {}) {
  std::vector<double> v;
  for (double x : exact) v.push_back(static_cast<float>(x));
  Model m;
  // The mask starts as the status mask when there is one, so its bits must survive the run;
  // otherwise it starts at 0.
  m.mask = status.empty() ? std::vector<long>(static_cast<size_t>(nx * ny), 0) : status;
  m.ts = s.segthr;
  m.tr = s.rhthr;
  // The settings hold factors in this mode, so both values are replaced by thresholds measured on
  // the narrowed pixels.
  if (!s.snr) std::tie(m.ts, m.tr) = model_thresholds(v, s.segthr, s.rhthr);
  // Without a threshold there are no groups: the mask stays as it started and every counter is 0.
  if (std::isnan(m.ts)) return m;
  const auto groups = model_groups(v, nx, ny, m.ts, s.corners);
  m.groups = static_cast<long>(groups.size());
  std::vector<char> taken(static_cast<size_t>(nx * ny), 0);
  const long bit = 1L << s.bit;
  for (const auto& g : groups) {
    // The whole group is marked before its sides are counted; otherwise the sides between two of
    // its own pixels would count as free.
    for (long p : g) taken[p] = 1;
    const long n = static_cast<long>(g.size());
    bool hit = false;
    // One pixel at the second threshold is enough, and this matters to the small test alone: lines
    // and streaks may be made of fainter pixels.
    for (long p : g) hit = hit || v[p] >= m.tr;
    bool line = false, streak = false;
    if (s.streak1 && n >= s.min_area) {
      // Offsets are taken from the group's first pixel, not from the image corner. The sums stay
      // small, so subtracting them loses no digits far from the origin.
      const long x0 = g[0] % nx, y0 = g[0] / nx;
      double sx = 0, sy = 0, sxx = 0, syy = 0;
      for (long p : g) {
        const double dx = p % nx - x0, dy = p / nx - y0;
        sx += dx, sy += dy, sxx += dx * dx, syy += dy * dy;
      }
      // The summed squared distance from the group's centre. A straight run of 5 has offsets 0 to
      // 4, so 30 - 10 * 10 / 5 = 10.
      const double mm = (sxx - sx * sx / n) + (syy - sy * sy / n);
      // Streakness sets the power of n, from 2 at 0 to 3 at 2. At 1 a run of 5 needs more than 5
      // to the power 2.5 over 12, about 4.66, and its 10 passes.
      line = mm > std::pow(static_cast<double>(n), 3.0 - (1.0 - 0.5 * s.streakness)) / 12.0;
    }
    if (s.streak2 && n >= s.min_area) {
      // The assumed thickness grows with the area but stays between 1 and the setting. The area
      // test above keeps the root's argument positive: at n = 5 and minimum 5 it is 1 / 4, the
      // root is 0.5 and t is raised to 1.
      double t = std::min<double>(s.thickness, static_cast<float>(std::sqrt((n - s.min_area + 1) / s.rectangle)));
      t = std::max(t, 1.0);
      // This is the outline of a rectangle of thickness t and area n: two ends of t and two long
      // sides of n / t. For n = 5 and t = 1 it is 2 + 10 = 12, which is what a straight run of 5
      // has.
      const int bound = static_cast<int>(2.0 * t + static_cast<int>(2.0 * n / t));
      long free = 0;
      for (long p : g) {
        const long x = p % nx, y = p / nx;
        const long side[4][2] = {{x, y + 1}, {x + 1, y}, {x, y - 1}, {x - 1, y}};
        for (const auto& q : side) {
          const bool outside = q[0] < 0 || q[1] < 0 || q[0] >= nx || q[1] >= ny;
          // A side on the image edge counts as free, and the bounds test comes first so that taken
          // is not read outside the image.
          free += outside || !taken[q[1] * nx + q[0]];
        }
      }
      streak = free >= bound;
    }
    const bool small = s.small && hit && n <= s.max_area;
    if (!small && !line && !streak) continue;
    // The three results add as 0 or 1, so one group can raise several counters although its mask
    // bit is set once.
    m.counts.radhits += small, m.counts.streaks1 += line, m.counts.streaks2 += streak;
    m.counts.radhit_pixels += small * n, m.counts.streak1_pixels += line * n;
    m.counts.streak2_pixels += streak * n;
    // The bit is added with OR, so status bits already in the pixel remain.
    for (long p : g) m.mask[p] |= bit;
  }
  return m;
}

// The value of a nine-character keyword, which CFITSIO writes as a
// HIERARCH card; -1 when there is none.
long hierarch_long(const std::vector<std::string>& cards, const char* key) {
  for (const std::string& c : cards) {
    // The blank after the key stops a longer keyword with the same beginning from matching.
    // std::stol skips the blanks after the equals sign and stops before the card's comment.
    if (c.rfind(std::string("HIERARCH ") + key + " ", 0) == 0) return std::stol(c.substr(c.find('=') + 1));
  }
  return -1L;
}

// The output mask's pixels and counters against the model's.
void expect_model(const TempDir& d, const std::string& out, const Model& m, const Settings& s) {
  const auto image = skyweave::synth::read_fits_image(d.file(out));
  EXPECT_EQ(image.bitpix, 16);
  // The sizes must agree before the loop below indexes both arrays, hence an ASSERT.
  ASSERT_EQ(image.pixels.size(), m.mask.size());
  // Differences are counted and reported once, so a wrong mask does not print a failure for each
  // of its pixels.
  long differ = 0;
  for (size_t i = 0; i < m.mask.size(); ++i) differ += static_cast<long>(image.pixels[i]) != m.mask[i];
  EXPECT_EQ(differ, 0) << "mask pixels differ";
  auto key = [&](const char* k) { return skyweave::synth::keyword_long(image.cards, k); };
  // A test's counters are compared when that test is switched on; the group itself may still be
  // flagged by another test.
  if (s.small) {
    EXPECT_EQ(key("VQXNRNPI"), m.counts.radhit_pixels);
    EXPECT_EQ(key("VQXNUMRH"), m.counts.radhits);
  }
  auto hierarch = [&](const char* k) { return hierarch_long(image.cards, k); };
  if (s.streak1) {
    EXPECT_EQ(key("VQXNSRP1"), m.counts.streak1_pixels);
    // This keyword has nine characters, one more than a standard FITS card name holds, so it is
    // looked up by its HIERARCH form, unlike the pixel counter above.
    EXPECT_EQ(hierarch("VQXNUMRS1"), m.counts.streaks1);
  }
  if (s.streak2) {
    EXPECT_EQ(key("VQXNSRP2"), m.counts.streak2_pixels);
    EXPECT_EQ(hierarch("VQXNUMRS2"), m.counts.streaks2);
  }
  if (!s.snr) {
    const auto ts = skyweave::synth::keyword_double(image.cards, "ZKTEFFTH");
    const auto tr = skyweave::synth::keyword_double(image.cards, "ZKTEFRHT");
    ASSERT_TRUE(ts && tr);
    // The tolerance is relative, which suits thresholds near 100 as well as small ones. Program
    // and model add up the same floats, so the room left is for rounding.
    EXPECT_NEAR(*ts, m.ts, 1e-9 * std::fabs(m.ts));
    EXPECT_NEAR(*tr, m.tr, 1e-9 * std::fabs(m.tr));
  }
}

// ----------------------------------------------------------- the fixture

// A 256 x 256 TAN-SIP frame: background 100, sigma 2, 20 seeded stars of
// sigma 1-2 px; 60 hits of 6-40 sigma added after the noise.
struct HitFrame {
  FrameDescription frame;
  std::vector<double> pixels;
  std::vector<skyweave::synth::RadiationHit> hits;
};

// Noise, stars, distortion and hits each take a seed shifted by k, so every k gives another frame
// and the same k gives the same frame again.
HitFrame hit_frame(int k, int stars = 20) {
  HitFrame h;
  FrameDescription& f = h.frame;
  f.nx = f.ny = 256;
  f.background = 100.0;
  f.noise_sigma = 2.0;
  f.noise_seed = 500 + k;
  f.random_stars.count = stars;
  f.random_stars.seed = 700 + k;
  f.random_stars.flux_min = 200.0;
  f.random_stars.flux_max = 4000.0;
  skyweave::synth::set_frame_sip(f, 3, 1.0, 4, 40 + k);
  h.pixels = skyweave::synth::frame_pixels(f);
  skyweave::synth::RadiationHitSpec spec;
  spec.count = 60;
  spec.seed = 900 + k;
  spec.noise_sigma = 2.0;
  // Adds the hits to h.pixels in place and returns the list of pixels touched, which serves as the
  // truth. The spec's sigma equals the frame's noise, so peak_snr is in units of that noise.
  h.hits = skyweave::synth::add_radiation_hits(h.pixels, f.nx, f.ny, spec);
  return h;
}

TEST(Hitscan, FindsInjectedHitsAndSparesStars) {
  int found_bright = 0, bright = 0, found_faint = 0, faint = 0;
  long groups = 0, false_groups = 0;
  for (int k = 0; k < 8; ++k) {
    TempDir d;
    const HitFrame h = hit_frame(k);
    write_image(d, "frame.fits", h.frame, h.pixels);
    const ProgramResult r = run(d, {"-i", "frame.fits", "-ir", "hits.fits", "-ib", "0"});
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const std::vector<long> mask = read_mask(d, "hits.fits");
    std::vector<char> injected(mask.size(), 0);
    for (const auto& hit : h.hits) {
      bool found = false;
      for (const auto& p : hit.pixels) {
        injected[static_cast<size_t>(p.iy * 256 + p.ix)] = 1;
        // One flagged pixel is enough to count the hit as found; the rest of it may lie below the
        // threshold.
        found = found || mask[static_cast<size_t>(p.iy * 256 + p.ix)] != 0;
      }
      (hit.peak_snr >= 10 ? bright : faint) += 1;
      (hit.peak_snr >= 10 ? found_bright : found_faint) += found;
    }
    // Flagged groups (4-connected parts of the flagged pixels) without an
    // injected pixel.
    const auto flagged = model_groups(std::vector<double>(mask.begin(), mask.end()), 256, 256, 0.5, false);
    // With bit 0 the mask holds 0 and 1, so grouping it at 0.5 makes each set pixel a seed and
    // recovers the flagged groups from the output alone.
    for (const auto& g : flagged) {
      ++groups;
      bool any = false;
      for (long p : g) any = any || injected[p];
      false_groups += !any;
    }
    // No star with more than 3 pixels above T_s is flagged.
    const auto cards = skyweave::synth::read_fits_image(d.file("hits.fits")).cards;
    // The threshold is taken from the output header, so the star check uses the cut that the run
    // applied.
    const double ts = *skyweave::synth::keyword_double(cards, "ZKTEFFTH");
    for (const auto& star : skyweave::synth::frame_stars(h.frame)) {
      std::vector<long> above;
      // Star positions count pixels from 1 and the arrays from 0, hence the subtraction. The
      // window reaches 3 pixels each way, 7 x 7 in all.
      const long cx = std::lround(star.x - 1), cy = std::lround(star.y - 1);
      for (long y = cy - 3; y <= cy + 3; ++y)
        for (long x = cx - 3; x <= cx + 3; ++x)
          if (x >= 0 && y >= 0 && x < 256 && y < 256 && h.pixels[y * 256 + x] >= ts) above.push_back(y * 256 + x);
      // A star with three pixels or fewer above the cut has the size of a small hit and may
      // rightly be flagged, so it can't be judged here.
      if (above.size() <= 3) continue;
      // A flagged pixel within the star is accepted if a hit was injected there.
      for (long p : above) EXPECT_TRUE(mask[p] == 0 || injected[p]) << "star at " << star.x << "," << star.y;
    }
  }
  std::printf("completeness %d/%d at >= 10 sigma, %d/%d at 6-10 sigma; %ld of %ld flagged groups false\n",
              found_bright, bright, found_faint, faint, false_groups, groups);
  // The rates are taken over all eight frames together, so one poor frame does not fail the test
  // by itself. Faint hits have a lower bound than bright ones.
  EXPECT_GE(found_bright, 0.95 * bright) << found_bright << " of " << bright;
  EXPECT_GE(found_faint, 0.75 * faint) << found_faint << " of " << faint;
  EXPECT_LE(false_groups, 0.01 * groups) << false_groups << " of " << groups;
}

TEST(Hitscan, MaskAndCountersEqualTheTestsOwnRun) {
  const HitFrame h = hit_frame(3);
  // Status bits 1 and 5 here and there; a streak and a line added.
  std::vector<double> pixels = h.pixels;
  // The model gets this same array, streaks included. They are there so that the streak tests have
  // something to find, which is checked before the comparison.
  skyweave::synth::add_streak(pixels, 256, 256, 20.0, 200.0, 30.0, 25.0, 40.0);
  skyweave::synth::add_streak(pixels, 256, 256, 250.0, 5.0, 12.0, 90.0, 40.0);
  std::vector<MaskBits> status;
  skyweave::synth::SeededRandom random(77);
  for (int i = 0; i < 300; ++i)
    status.push_back(MaskBits{static_cast<long>(random.uniform(0, 256)), static_cast<long>(random.uniform(0, 256)),
                              random.uniform() < 0.5 ? 2L : 32L});
  // The same list is rendered to pixels for the model and written to a file for the program, so
  // both start from one status mask.
  const std::vector<double> status_pixels = skyweave::synth::mask_pixels(h.frame, status);
  const std::vector<long> status_values(status_pixels.begin(), status_pixels.end());
  Settings a;
  // Bit 3 adds 8, apart from the status values 2 and 32, so a lost status bit and a missing hit
  // bit both show in the comparison.
  a.bit = 3;
  Settings b = a;
  b.corners = b.streak1 = b.streak2 = true;
  b.max_area = 4;
  Settings c = b;
  c.snr = true;
  // The frame has background 100 and sigma 2, so these fixed levels are 100 + 3 * 2 and 100 + 6 *
  // 2. They put the direct thresholds near the measured ones while the measuring is bypassed.
  c.segthr = 106.0;
  c.rhthr = 112.0;
  for (const Settings& s : {a, b, c}) {
    TempDir d;
    write_image(d, "frame.fits", h.frame, pixels);
    skyweave::synth::write_mask(d.file("status.fits"), h.frame, status);
    std::vector<std::string> args = {"-i", "frame.fits", "-ir", "hits.fits", "-im", "status.fits"};
    const auto more = settings_args(s);
    args.insert(args.end(), more.begin(), more.end());
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const Model m = model_run(pixels, 256, 256, s, status_values);
    // Guards against an empty agreement: with no hits, program and model could match on a mask
    // that tests nothing.
    EXPECT_GT(m.counts.radhits, 10);
    if (s.streak1) {
      EXPECT_GT(m.counts.streaks1, 0);
    }
    if (s.streak2) {
      EXPECT_GT(m.counts.streaks2, 0);
    }
    expect_model(d, "hits.fits", m, s);
    EXPECT_EQ(skyweave::synth::read_fits_image(d.file("hits.fits")).cards.size() > 0, true);
  }
}

// ------------------------------------------------------------ small cases

// A 16 x 16 signal-to-noise image of zeros with the given values set.
struct Small {
  std::vector<double> v = std::vector<double>(256, 0.0);
  // Returns the image itself so that calls can be chained in the table of cases. x is the column
  // and y the row, both counted from 0.
  Small& set(long x, long y, double value) {
    v[static_cast<size_t>(y * 16 + x)] = value;
    return *this;
  }
  // A horizontal run by default. The value 10 lies above both default thresholds, so such a run
  // fails the small test by its area, not by its brightness.
  Small& run_of(long x, long y, int n, bool vertical = false, double value = 10.0) {
    for (int k = 0; k < n; ++k) set(vertical ? x : x + k, vertical ? y + k : y, value);
    return *this;
  }
};

struct SmallCase {
  const char* name;
  Small image;
  Settings settings;
  std::vector<std::pair<long, long>> flagged;  // exactly these pixels get the bit
};

// Starts from the defaults in snr_input mode, where 3 and 6 are plain pixel values, and lets a
// case change what it needs.
Settings snr(std::function<void(Settings&)> change = {}) {
  Settings s;
  s.snr = true;
  if (change) change(s);
  return s;
}

TEST(Hitscan, TheTestsOnSmallGroups) {
  // The cases sit close to the bounds. At Streakness 2 the 9-pixel run scatters by 60 against 9
  // cubed over 12, 60.75, and fails; at 0 the 3 x 3 block has 12 against 81 / 12 = 6.75 and
  // passes. The 5-pixel run has exactly the 12 free sides required, and on row 0 it gets there by
  // counting the sides outside the image.
  const std::vector<SmallCase> cases = {
      {"3 pixels with one at T_r", Small().set(2, 2, 4).set(3, 2, 4).set(4, 2, 6), snr(), {{2, 2}, {3, 2}, {4, 2}}},
      {"4 pixels are not a hit", Small().set(2, 2, 4).set(3, 2, 4).set(4, 2, 6).set(5, 2, 4), snr(), {}},
      {"no test on", Small().set(2, 2, 9).run_of(2, 5, 6), snr([](Settings& s) { s.small = false; }), {}},
      {"Streakness 2: a run is no line", Small().run_of(1, 1, 9),
       snr([](Settings& s) { s.small = false, s.streak1 = true, s.streakness = 2.0; }), {}},
      {"Streakness 0: a 3 x 3 block is one", Small().run_of(1, 1, 3).run_of(1, 2, 3).run_of(1, 3, 3),
       snr([](Settings& s) { s.small = false, s.streak1 = true, s.streakness = 0.0; }),
       {{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}},
      {"the 5-pixel run is a streak, 4 pixels are never tested", Small().run_of(1, 3, 5).run_of(1, 8, 4),
       snr([](Settings& s) { s.small = false, s.streak2 = true; }), {{1, 3}, {2, 3}, {3, 3}, {4, 3}, {5, 3}}},
      {"a 5-pixel run on row 0 is a streak", Small().run_of(6, 0, 5),
       snr([](Settings& s) { s.small = false, s.streak2 = true; }), {{6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
      {"-4 beside a group: sides only", Small().set(5, 5, 7).set(6, 5, 4).set(7, 5, -4), snr(), {{5, 5}, {6, 5}}},
      {"-4 beside a group: with corners", Small().set(5, 5, 7).set(6, 5, 4).set(7, 5, -4),
       snr([](Settings& s) { s.corners = true; }), {{5, 5}, {6, 5}, {7, 5}}},
      {"RadHit_Bit 3 gives 8", Small().set(9, 9, 8), snr([](Settings& s) { s.bit = 3; }), {{9, 9}}},
  };
  for (const SmallCase& c : cases) {
    TempDir d;
    write_image(d, "snr.fits", plain_frame(16, 16), c.image.v);
    std::vector<std::string> args = {"-i", "snr.fits", "-ir", "hits.fits"};
    const auto more = settings_args(c.settings);
    args.insert(args.end(), more.begin(), more.end());
    const ProgramResult r = run(d, args);
    ASSERT_EQ(r.exit_status, 0) << c.name << "\n" << r.output;
    const std::vector<long> mask = read_mask(d, "hits.fits");
    // Everything not listed is expected to be 0, so a pixel flagged by mistake fails the case as
    // surely as a missing one.
    std::vector<long> expected(256, 0);
    for (const auto& [x, y] : c.flagged) expected[static_cast<size_t>(y * 16 + x)] = 1L << c.settings.bit;
    EXPECT_EQ(mask, expected) << c.name;
    const auto cards = skyweave::synth::read_fits_image(d.file("hits.fits")).cards;
    // snr_input takes the parameters: no effective thresholds.
    EXPECT_FALSE(skyweave::synth::find_card(cards, "ZKTEFFTH")) << c.name;
    // The hit counter's card is written when the small test is on and left out when it is off,
    // even if that test finds nothing.
    EXPECT_EQ(skyweave::synth::find_card(cards, "VQXNUMRH").has_value(), c.settings.small) << c.name;
  }
}

// A numbered mask makes the pixels it rejects NaN, which never join: the
// hit under it is not flagged, the other one is.
TEST(Hitscan, NumberedMasksBlankPixels) {
  TempDir d;
  write_image(d, "snr.fits", plain_frame(16, 16), Small().set(3, 3, 9).set(10, 10, 9).v);
  // The pixel's mask value 6 differs from the 2 given with -mv1 but shares its bit, and that is
  // enough to reject the pixel.
  skyweave::synth::write_mask(d.file("overlay.fits"), plain_frame(16, 16), {MaskBits{3, 3, 6}});
  const ProgramResult r = run(d, {"-i", "snr.fits", "-ir", "hits.fits", "-ib", "0", "-tyi",
                                  "snr_input", "-nmask", "1", "-m1", "overlay.fits", "-mv1", "2"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const std::vector<long> mask = read_mask(d, "hits.fits");
  // Both pixels have the value 9 and would be hits alike; the second shows that the mask blanks
  // its own pixel and does not stop the detection.
  EXPECT_EQ(mask[3 * 16 + 3], 0);
  EXPECT_EQ(mask[10 * 16 + 10], 1);
}

// On an image whose finite pixels are all 0 both thresholds are 0: each
// connected part is one group.
TEST(Hitscan, AllZeroImageIsOneGroupAPart) {
  Small parts;
  for (long y = 0; y < 16; ++y) parts.set(7, y, kNaN);  // a NaN column cuts the image in two
  TempDir d;
  write_image(d, "zero.fits", plain_frame(16, 16), parts.v);
  // The parts have 7 * 16 = 112 and 8 * 16 = 128 pixels, far above the default largest area of 3,
  // so -max is raised to let them pass the small test.
  const ProgramResult r = run(d, {"-i", "zero.fits", "-ir", "hits.fits", "-ib", "0", "-max", "1000"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto image = skyweave::synth::read_fits_image(d.file("hits.fits"));
  EXPECT_EQ(skyweave::synth::keyword_double(image.cards, "ZKTEFFTH"), 0.0);
  EXPECT_EQ(skyweave::synth::keyword_long(image.cards, "VQXNUMRH"), 2);
  // 112 + 128, which is the whole image of 256 less the 16 pixels of the NaN column.
  EXPECT_EQ(skyweave::synth::keyword_long(image.cards, "VQXNRNPI"), 240);
}

// In-process: the clipped passes end after the tenth, or at once when the
// cut does not fall.
TEST(Hitscan, ClippingStopsAfterTenPassesOrWhenTheCutHolds) {
  // Uniform values cut at the mean plus half a sigma: every clip lowers
  // the cut by about a third.
  std::vector<float> tail;
  for (int i = 0; i < 100000; ++i) tail.push_back(static_cast<float>(i / 100000.0));
  const std::vector<double> as_double(tail.begin(), tail.end());
  // The two variables carry factors in and thresholds out, so they are set again before each call
  // below.
  double ts = 0.5, tr = 6.0;
  hitscan::GetThreshold(tail.data(), static_cast<int>(tail.size()), &ts, &tr);
  const auto ten = model_thresholds(as_double, 0.5, 6.0, 10);
  const auto eleven = model_thresholds(as_double, 0.5, 6.0, 11);
  EXPECT_NEAR(ts, ten.first, 1e-9 * ten.first);
  EXPECT_NEAR(tr, ten.second, 1e-9 * ten.second);
  // Shows that an eleventh pass would move the cut by more than the tolerance used above;
  // otherwise agreement with ten passes would not prove the limit.
  EXPECT_GT(std::fabs(eleven.first - ten.first), 1e-6 * ten.first);  // it would have gone on
  std::vector<float> two = {1, 1, 1, 3, 3, 3};  // mean 2, sigma 1: the cut 5 keeps every pixel
  // The cut is 2 + 3 * 1 = 5 and the second threshold 2 + 6 * 1 = 8. No pixel is dropped, so the
  // first clipped pass gives the same cut and ends the loop.
  ts = 3.0, tr = 6.0;
  hitscan::GetThreshold(two.data(), 6, &ts, &tr);
  EXPECT_DOUBLE_EQ(ts, 5.0);
  EXPECT_DOUBLE_EQ(tr, 8.0);
  std::vector<float> none = {std::nanf(""), std::nanf("")};
  ts = 3.0, tr = 6.0;
  // The second value must come back untouched and the first as NaN, which is the sign Hitscans
  // uses to skip the segmentation.
  hitscan::GetThreshold(none.data(), 2, &ts, &tr);
  EXPECT_TRUE(std::isnan(ts));
  EXPECT_EQ(tr, 6.0);
}

// ---------------------------------------------------------------- mends

// 98,304 two-pixel hits in 768 x 768 and 2048 x 2048 of noise at T_s = 2:
// more groups than a 16-bit label holds, so each run ends only with
// 32-bit labels, with the model's mask.
TEST(Hitscan, ManyGroupsEndWithTheModelsMask) {
  // Pairs start at every third column and every second row, so a blank column and a blank row part
  // them: 256 * 384 = 98,304 groups that can't join by their sides.
  std::vector<double> pairs(768 * 768, 0.0);
  for (long y = 0; y < 768; y += 2)
    for (long x = 0; x + 1 < 768; x += 3) pairs[y * 768 + x] = pairs[y * 768 + x + 1] = 10.0;
  std::vector<double> noise(2048 * 2048);
  skyweave::synth::SeededRandom random(31);
  for (double& v : noise) v = random.gaussian();
  struct Big {
    long n;
    // A pointer, so that the list of cases does not copy images of millions of doubles.
    const std::vector<double>* v;
    Settings s;
  };
  Settings at2 = snr([](Settings& s) { s.segthr = 2.0; });
  for (const Big& b : {Big{768, &pairs, snr()}, Big{2048, &noise, at2}}) {
    TempDir d;
    write_image(d, "snr.fits", plain_frame(b.n, b.n), *b.v);
    std::vector<std::string> args = {"-i", "snr.fits", "-ir", "hits.fits"};
    const auto more = settings_args(b.s);
    args.insert(args.end(), more.begin(), more.end());
    const ProgramResult r = run(d, args, 30);
    // The signal is checked before the exit status, so a run killed at the time limit is reported
    // as one that did not end.
    ASSERT_EQ(r.term_signal, 0) << "the run did not end";
    ASSERT_EQ(r.exit_status, 0) << r.output;
    const Model m = model_run(*b.v, b.n, b.n, b.s);
    // Makes sure that the input really goes beyond the largest 16-bit label; the noise image has
    // no count known beforehand.
    EXPECT_GT(m.groups, 65535);
    if (b.n == 768) {
      // Each pair has 2 pixels, within the area limit of 3, and both are at 10, above 6, so every
      // group is a hit.
      EXPECT_EQ(m.counts.radhits, 98304);
    }
    expect_model(d, "hits.fits", m, b.s);
  }
}

// Identical 2 x 5 groups near x = 4000 and at x = 10, whose moment lies
// 0.3 % above the bound at Streakness 0.86, are all lines.
TEST(Hitscan, LineTestIsTheSameAcrossTheFrame) {
  const long nx = 4100, ny = 24;
  std::vector<double> v(static_cast<size_t>(nx * ny), 0.0);
  for (int g = 0; g < 20; ++g) {
    // Groups start 4 columns apart and are 2 wide, which leaves two blank columns between them.
    // Ten start at 10 to 46 and ten at 3950 to 3986.
    const long x0 = g < 10 ? 10 + 4 * g : 3950 + 4 * (g - 10);
    for (long y = 2; y < 7; ++y) v[y * nx + x0] = v[y * nx + x0 + 1] = 10.0;
  }
  TempDir d;
  write_image(d, "snr.fits", plain_frame(nx, ny), v);
  // For 2 x 5 pixels the scatter is 2.5 across and 20 along, 22.5 in all. The bound is 10 to the
  // power 2.43 over 12, about 22.43, so a small loss of precision at large x would be enough to
  // lose the far groups.
  Settings s = snr([](Settings& s) { s.small = false, s.streak1 = true, s.streakness = 0.86; });
  std::vector<std::string> args = {"-i", "snr.fits", "-ir", "hits.fits"};
  const auto more = settings_args(s);
  args.insert(args.end(), more.begin(), more.end());
  ASSERT_EQ(run(d, args).exit_status, 0);
  const Model m = model_run(v, nx, ny, s);
  // Checks the model first: if it lost a group as well, agreement with the program would hide it.
  EXPECT_EQ(m.counts.streaks1, 20);
  expect_model(d, "hits.fits", m, s);
}

// A byte status mask with RadHit_Bit 12: BITPIX 16, 4096 at the hit, and
// every status bit kept; the status mask's own cards stay.
TEST(Hitscan, ByteStatusMaskBecomesSixteenBits) {
  Small s;
  s.set(4, 4, 9);
  FrameDescription f = plain_frame(16, 16);
  f.extra_cards.push_back(skyweave::synth::fits_card("STATKEY", 5L, "a status card"));
  TempDir d;
  write_image(d, "snr.fits", plain_frame(16, 16), s.v);
  std::vector<MaskBits> status;
  // The diagonal has all eight bits set and passes through the hit at (4, 4), so one pixel must
  // carry both the old bits and the new one.
  for (long i = 0; i < 16; ++i) status.push_back(MaskBits{i, i, 255});
  skyweave::synth::write_mask(d.file("status.fits"), f, status, 8);
  const ProgramResult r = run(d, {"-i", "snr.fits", "-im", "status.fits", "-ir", "hits.fits",
                                  "-ib", "12", "-tyi", "snr_input"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const auto image = skyweave::synth::read_fits_image(d.file("hits.fits"));
  EXPECT_EQ(image.bitpix, 16);
  for (long i = 0; i < 16; ++i) {
    // At the hit this is 255 + 4096 = 4351, which a byte can't hold; on the rest of the diagonal
    // 255 must come through the change of type unaltered.
    const long expected = 255 | (i == 4 ? 4096 : 0);
    EXPECT_EQ(static_cast<long>(image.pixels[i * 16 + i]), expected) << i;
  }
  EXPECT_EQ(skyweave::synth::keyword_long(image.cards, "STATKEY"), 5);
  const ProgramResult verify = skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file("hits.fits")});
  EXPECT_EQ(verify.exit_status, 0) << verify.output;
}

// --------------------------------------------------------------- output

TEST(Hitscan, HeaderCopiesTheWorldKeywordsAndReadsInAstropy) {
  const HitFrame h = hit_frame(1);
  TempDir d;
  write_image(d, "frame.fits", h.frame, h.pixels);
  // Both streak tests are switched on so that their counter cards are in the header for the Python
  // script to read.
  const ProgramResult r = run(d, {"-i", "frame.fits", "-ir", "hits.fits", "-ib", "0", "-streak1",
                                  "1", "-streak2", "1"});
  ASSERT_EQ(r.exit_status, 0) << r.output;
  const ProgramResult verify = skyweave::testing::run_program("/usr/bin/fitsverify", {"-q", d.file("hits.fits")});
  EXPECT_EQ(verify.exit_status, 0) << verify.output;
  const auto in = skyweave::synth::read_fits_image(d.file("frame.fits")).cards;
  const auto out = skyweave::synth::read_fits_image(d.file("hits.fits")).cards;
  for (const char* key : {"CD1_1", "CD1_2", "CD2_1", "CD2_2", "CRPIX1", "CRPIX2", "CRVAL1", "CRVAL2"}) {
    // Input and output are read by the same reader, so a difference comes from the copying. Both
    // values must exist before they are dereferenced.
    const auto a = skyweave::synth::keyword_double(in, key);
    const auto b = skyweave::synth::keyword_double(out, key);
    ASSERT_TRUE(a && b) << key;
    EXPECT_NEAR(*b, *a, 1.2e-7 * std::fabs(*a)) << key;  // a float's digits
  }
  EXPECT_EQ(skyweave::synth::keyword_string(out, "CTYPE1"), skyweave::synth::keyword_string(in, "CTYPE1"));
  EXPECT_EQ(skyweave::synth::keyword_string(out, "ZKTPROC"), "hitscan");
  // The script exits with 77 when astropy can't be imported, which sets a missing module apart
  // from a header that can't be read.
  skyweave::synth::write_text_file(
      d.file("keys.py"),
      "import sys, warnings\n"
      "try:\n    from astropy.io import fits\nexcept ImportError:\n    sys.exit(77)\n"
      "warnings.simplefilter('ignore')\n"
      "h = fits.getheader(sys.argv[1])\n"
      "print(h['VQXNUMRH'], h['VQXNUMRS1'], h['VQXNUMRS2'], h['VQXNSRP1'], h['ZKTEFFTH'] > 0)\n");
  const ProgramResult py = skyweave::testing::run_python(d.file("keys.py"), {d.file("hits.fits")});
  // The test is skipped here, after the checks above that need no Python have already run.
  if (py.exit_status == skyweave::testing::kPythonModuleMissing) GTEST_SKIP() << "no astropy";
  ASSERT_EQ(py.exit_status, 0) << py.output;
  char expected[128];
  // The expected line is built from the cards as the test's own reader sees them, so two
  // independent readers must agree. The nine-character counters go through the HIERARCH lookup
  // here, while astropy takes them by their plain names.
  std::snprintf(expected, sizeof expected, "%ld %ld %ld %ld True\n",
                *skyweave::synth::keyword_long(out, "VQXNUMRH"), hierarch_long(out, "VQXNUMRS1"),
                hierarch_long(out, "VQXNUMRS2"), *skyweave::synth::keyword_long(out, "VQXNSRP1"));
  EXPECT_EQ(py.output, expected);
}

// ---------------------------------------------------------------- errors

struct ErrorCase {
  const char* name;
  // These are merged into a command line that would otherwise succeed, so each case differs from a
  // good run in one respect.
  std::vector<std::string> args;
  std::string message;
  // The full code is looked for in the log, while the exit status keeps its low byte: 0x270049
  // ends the run with 0x49, and 0x1E1000 | 104 with 104.
  unsigned code;
};

TEST(Hitscan, ErrorsEndTheRunBeforeAnyMask) {
  const std::vector<ErrorCase> cases = {
      {"Streakness 2.5", {"-str", "2.5"}, "Streakness in out of range", 0x270049},
      {"Radhit below Segmentation", {"-segthr", "5", "-rhthr", "4"},
       "radhit threshold can not be lower then segmentation threshold", 0x270049},
      {"unknown input type", {"-tyi", "snr"}, "unknown input type", 0x270051},
      {"unknown neighbour type", {"-tyn", "corners"}, "unknown neighbor type", 0x270051},
      {"status mask of another size", {"-im", "wide.fits"}, "input image and StatusMask are of different sizes", 0x270048},
      {"RadHit_Bit missing", {"-noib"}, "mask value is not given", 0x260040},
      {"RadHit_Bit negative", {"-n", "negative.nl", "-noib"}, "mask value should be positive", 0x260049},
      {"RadHit_Bit 16", {"-ib", "16"}, "RadHit_Bit should be from 0 to 15", 0x270049},
      {"status mask missing", {"-im", "absent.fits"}, "couldn't open FITS file", 0x1E1000 | 104},
  };
  for (const ErrorCase& c : cases) {
    TempDir d;
    write_image(d, "snr.fits", plain_frame(16, 16), Small().set(3, 3, 9).v);
    // One column wider than the 16 x 16 image, for the case of unequal sizes. The helper files are
    // made for every case, whether it uses them or not.
    skyweave::synth::write_mask(d.file("wide.fits"), plain_frame(17, 16), {});
    // Gives the negative bit through the namelist; its case carries -noib as well, so that the
    // command line does not supply a bit of its own.
    skyweave::synth::write_text_file(d.file("negative.nl"),
                                     skyweave::synth::class_namelist("HITSCAN", {{"RadHit_Bit", "-2"}}));
    // An older file stands at the output path. If it still holds this text after the run, the
    // error came before the output was touched.
    skyweave::synth::write_text_file(d.file("hits.fits"), "older\n");
    std::vector<std::string> args = {"-i", "snr.fits", "-ir", "hits.fits", "-ib", "1", "-tyi", "snr_input"};
    args = frametools_test::with_options(args, c.args);
    const ProgramResult r = run(d, args);
    EXPECT_EQ(r.exit_status, static_cast<int>(c.code & 0xFF)) << c.name << "\n" << r.output;
    EXPECT_NE(r.output.find("ERROR: HITSCAN: " + c.message), std::string::npos) << c.name << "\n" << r.output;
    EXPECT_TRUE(frametools_test::logged_code(r.output, c.code)) << c.name << "\n" << r.output;
    EXPECT_EQ(skyweave::synth::read_text_file(d.file("hits.fits")), "older\n") << c.name;
  }
}

TEST(Hitscan, UsageTextAndUnknownArguments) {
  TempDir d;
  // Run without arguments, the program prints its usage and ends with 0x4B, the low byte of the
  // code 0x1C004B that is checked in the log.
  const ProgramResult usage = skyweave::testing::run_program("hitscan", {}, d.path(), 30);
  EXPECT_EQ(usage.exit_status, 0x4B);
  const std::string expected =
      "Usage: hitscan\n"
      "       -n <input_namelist_fname> (Optional)\n"
      "       -i FITS_In_Filename (Namelist or required)\n"
      "       -im StatusMask_Filename (Optional)\n"
      "       -ir RadHitMask_Filename (Namelist or required)\n"
      "       -ib RadHit_Bit (Namelist or required)\n"
      "       -max Detection_Max_Area (Optional, default is 3)\n"
      "       -min Streak_Min_Area (Optional, default is 5)\n"
      "       -small Detect_Small_RadHits (Optional, default is 1)\n"
      "       -streak1 Detect_Streak_1 (Optional, default is 0)\n"
      "       -streak2 Detect_Streak_2 (Optional, default is 0)\n"
      "       -thick Streak_Thickness (Optional, default is 1.500000)\n"
      "       -rect Streak_Rectangle (Optional, default is 4.000000)\n"
      "       -str Streakness (Optional, default is 1.000000,\n"
      "              the range is from 0.000000 to 2.000000)\n"
      "       -segthr Segmentation_Threshold (Optional, default is 3.000000)\n"
      "       -rhthr Radhit_Threshold (Optional, default is 6.000000)\n"
      "       -tyi Input_Type (Optional, the choices are image_input (default) and snr_input)\n"
      "       -log Log_Filename (Optional)\n"
      "       -a Ancillary_File_Path (Optional)\n"
      "       -nmask N_Masks (Optional)\n"
      "       -m# Mask_Filename_# (# runs from 1 to N_Masks)\n"
      "       -mv# Mask_Value_# (Required for each Mask_Filename_#)\n"
      "       -tyn Neighbor_Type (Optional, the choices are sides_only (default) and sides_and_corners)\n"
      "       -d  (prints debug statements) \n"
      "       -v  (verbose output)          \n"
      "       -vv (superverbose output)\n\n";
  // The text is compared from the start and to its full length; what follows, such as the logged
  // error, is left to the next check.
  EXPECT_EQ(usage.output.substr(0, expected.size()), expected);
  EXPECT_TRUE(frametools_test::logged_code(usage.output, 0x1C004B)) << usage.output;
  write_image(d, "snr.fits", plain_frame(16, 16), Small().v);
  // A lone dash and the numbered forms -m12 and -mv3 pass without a warning even though no -nmask
  // is given. -mx has no number after the m, so it is reported, yet the run still succeeds.
  const ProgramResult r = run(d, {"-i", "snr.fits", "-ir", "hits.fits", "-ib", "1", "-", "-m12", "-mv3", "-mx"});
  EXPECT_EQ(r.exit_status, 0) << r.output;
  const std::string warning = "argument on the command line \"";
  EXPECT_EQ(r.output.find(warning + "-\""), std::string::npos);
  EXPECT_EQ(r.output.find(warning + "-m12\""), std::string::npos);
  EXPECT_EQ(r.output.find(warning + "-mv3\""), std::string::npos);
  EXPECT_NE(r.output.find(warning + "-mx\" is not known\n"), std::string::npos) << r.output;
}

}  // namespace
