// The replacement from first principles: values the test derives from the
// usable pixels within a Chebyshev radius (the mean and the median) or
// from its own ring order (the N-th pixel), and the whole output against
// the test's literal ring scan, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "frametools/cellmend/cellmend.h"
#include "synth/seeded_random.h"

namespace {

using cellmend::Mode;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Row-major test frame: pixel (x, y) sits at y * nx + x in both px and bad, and a nonzero bad
// entry takes the pixel out of use.
struct Frame {
  int nx, ny;
  std::vector<float> px;
  std::vector<unsigned char> bad;
  // The length of bad comes from px, so px must stay declared before it: members are initialised
  // in declaration order.
  Frame(int w, int h) : nx(w), ny(h), px(static_cast<size_t>(w) * h), bad(px.size(), 0) {}
  float& at(int x, int y) { return px[static_cast<size_t>(y) * nx + x]; }
  void mark(int x, int y) { bad[static_cast<size_t>(y) * nx + x] = 1; }
  bool usable(int x, int y) const {
    // A negative coordinate wraps this unsigned index, which does no harm because the bounds tests
    // come first and short-circuit the reads. Column 0 and row 0 lie inside the frame but never
    // count as usable.
    const size_t i = static_cast<size_t>(y) * nx + x;
    return x > 0 && y > 0 && x < nx && y < ny && !std::isnan(px[i]) && !bad[i];
  }
  float value(int x, int y) const { return px[static_cast<size_t>(y) * nx + x]; }
};

// A plane 3 + 2x + 5y of integers.
double plane(int x, int y) { return 3.0 + 2.0 * x + 5.0 * y; }
Frame plane_frame(int nx, int ny) {
  Frame f(nx, ny);
  for (int y = 0; y < ny; ++y) {
    for (int x = 0; x < nx; ++x) f.at(x, y) = static_cast<float>(plane(x, y));
  }
  return f;
}

// The RingFrame only borrows the frame's arrays for the call. The output starts at zero, so the
// checks on good pixels also show that they are copied and not just left alone.
std::vector<float> run(const Frame& f, Mode mode, int n) {
  std::vector<float> out(f.px.size());
  cellmend::RingFrame rf;
  rf.pixels = f.px.data();
  rf.bad = f.bad.data();
  rf.nx = f.nx;
  rf.ny = f.ny;
  cellmend::replace_bad_pixels(rf, mode, n, out.data());
  return out;
}

// The usable values within Chebyshev radius r of (x, y), the smallest r
// below nx/3 that holds n of them (or the largest), as a set.
std::vector<float> usable_set(const Frame& f, int x, int y, int n) {
  std::vector<float> set;
  // The limit depends on the width alone: nx = 30 allows radii 1 to 9, nx = 9 allows 1 and 2, and
  // nx = 5 allows none, which leaves the set empty.
  for (int r = 1; r < f.nx / 3; ++r) {
    // Each radius gathers the whole square again, not just its outer ring, so the set has to
    // restart or inner pixels would count twice.
    set.clear();
    for (int j = y - r; j <= y + r; ++j) {
      for (int i = x - r; i <= x + r; ++i) {
        if (f.usable(i, j)) set.push_back(f.value(i, j));
      }
    }
    // An n of 0 or less ends the search at radius 1, even when that radius holds nothing.
    if (static_cast<int>(set.size()) >= n) break;
  }
  return set;
}

// The mean as a float division of the sum (exact for the integer planes).
float set_mean(const std::vector<float>& s) {
  double sum = 0;
  for (float v : s) sum += v;
  return static_cast<float>(sum) / static_cast<float>(s.size());
}

// Sorts its own copy. An even count gives the upper of the two middle values, so 8 values yield
// index 4; an empty set must be kept out by the caller.
float set_median(std::vector<float> s) {
  std::sort(s.begin(), s.end());
  return s[s.size() / 2];
}

// The ring order: left column, right column (rows ascending), then the
// bottom and the top row without their ends (columns ascending).
std::vector<std::pair<int, int>> ring(int x, int y, int r) {
  // A ring has 8r pixels, its corners belonging to the columns. Ring 1 of (10, 10) is (9, 9), (9,
  // 10), (9, 11), (11, 9), (11, 10), (11, 11), (10, 9), (10, 11).
  std::vector<std::pair<int, int>> p;
  for (int j = y - r; j <= y + r; ++j) p.push_back({x - r, j});
  for (int j = y - r; j <= y + r; ++j) p.push_back({x + r, j});
  for (int i = x - r + 1; i <= x + r - 1; ++i) p.push_back({i, y - r});
  for (int i = x - r + 1; i <= x + r - 1; ++i) p.push_back({i, y + r});
  return p;
}

// The n-th usable pixel in ring order, or the input value.
float nth_usable(const Frame& f, int x, int y, int n) {
  n = std::max(n, 1);
  int count = 0;
  for (int r = 1; r < f.nx / 3; ++r) {
    for (const auto& [i, j] : ring(x, y, r)) {
      // The count carries over from ring to ring, and the short circuit keeps unusable pixels from
      // advancing it.
      if (f.usable(i, j) && ++count == n) return f.value(i, j);
    }
  }
  return f.value(x, y);
}

// The rule written out literally: every ring pixel visited, in the ring
// order, the stop test after each complete ring.
std::vector<float> literal_scan(const Frame& f, Mode mode, int n) {
  std::vector<float> out = f.px;
  for (int y = 0; y < f.ny; ++y) {
    for (int x = 0; x < f.nx; ++x) {
      if (!f.bad[static_cast<size_t>(y) * f.nx + x]) continue;
      // Summed in float and in ring order, because rounding depends on both and the comparison is
      // bit for bit.
      float sum = 0.0f;
      std::vector<std::pair<float, int>> chain;
      int count = 0;
      float nth = f.value(x, y);
      const int wanted = std::max(n, 1);
      for (int r = 1; r < f.nx / 3; ++r) {
        for (const auto& [i, j] : ring(x, y, r)) {
          if (!f.usable(i, j)) continue;
          ++count;
          sum += f.value(i, j);
          // The flat index breaks ties between equal values, so the sorted order is fully
          // determined.
          chain.push_back({f.value(i, j), j * f.nx + i});
          if (count == wanted) nth = f.value(i, j);
        }
        // The test waits for the ring to finish, so the mean and median may use more than n
        // pixels. With n = 0 and an empty first ring they stop there, while the N-th pixel search
        // goes on until it has one.
        if (count >= (mode == Mode::kRandom ? wanted : n)) break;
      }
      float& o = out[static_cast<size_t>(y) * f.nx + x];
      if (mode == Mode::kMean && count > 0) o = sum / static_cast<float>(count);
      if (mode == Mode::kMedian && count > 0) {
        std::sort(chain.begin(), chain.end());
        o = chain[chain.size() / 2].first;
      }
      if (mode == Mode::kRandom) o = count >= wanted ? nth : f.value(x, y);
    }
  }
  return out;
}

// Unlike ==, this accepts a NaN that was copied unchanged and tells 0.0 from -0.0.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(CellmendRings, IsolatedPixelsOnAPlane) {
  Frame f = plane_frame(40, 30);
  const std::vector<std::pair<int, int>> bad = {{10, 10}, {20, 7}, {33, 25}, {5, 20}};
  for (const auto& [x, y] : bad) f.mark(x, y);
  const std::vector<float> mean = run(f, Mode::kMean, 8);
  const std::vector<float> median = run(f, Mode::kMedian, 8);
  const std::vector<float> nth = run(f, Mode::kRandom, 5);
  for (const auto& [x, y] : bad) {
    SCOPED_TRACE(::testing::Message() << x << "," << y);
    const size_t i = static_cast<size_t>(y) * f.nx + x;
    EXPECT_EQ(mean[i], plane(x, y));  // the symmetric ring's mean
    std::vector<float> eight = usable_set(f, x, y, 8);
    ASSERT_EQ(eight.size(), 8u);
    std::sort(eight.begin(), eight.end());
    // At (10, 10) the plane is 73 and the neighbours differ from it by -7, -5, -3, -2, 2, 3, 5 and
    // 7, so the median is 75, not 73.
    EXPECT_EQ(median[i], eight[4]);  // the fifth smallest
    EXPECT_EQ(nth[i], nth_usable(f, x, y, 5));
    // Ring 1's fifth pixel is the right column's middle one.
    EXPECT_EQ(nth[i], plane(x + 1, y));
  }
  for (size_t i = 0; i < f.px.size(); ++i) {
    if (!f.bad[i]) {
      ASSERT_TRUE(same_bits(mean[i], f.px[i]));
    }
  }
}

TEST(CellmendRings, NoiseOfTheReplacements) {
  skyweave::synth::SeededRandom random(5);
  Frame f(200, 200);
  for (int y = 0; y < f.ny; ++y) {
    for (int x = 0; x < f.nx; ++x) f.at(x, y) = static_cast<float>(plane(x, y) + random.gaussian());
  }
  std::vector<std::pair<int, int>> bad;
  for (int k = 0; k < 500; ++k) {
    // A spacing of 4 keeps the first rings apart: those around x = 2 and x = 6 cover 1 to 3 and 5
    // to 7. Each bad pixel thus has 8 usable neighbours that it shares with no other, and the 500
    // errors are independent.
    const int x = 2 + 4 * (k % 49), y = 2 + 4 * (k / 49);
    f.mark(x, y);
    bad.push_back({x, y});
  }
  const std::vector<float> mean = run(f, Mode::kMean, 8);
  const std::vector<float> median = run(f, Mode::kMedian, 8);
  double mean_rms = 0, median_rms = 0;
  for (const auto& [x, y] : bad) {
    const size_t i = static_cast<size_t>(y) * f.nx + x;
    mean_rms += std::pow(mean[i] - plane(x, y), 2);
    median_rms += std::pow(median[i] - plane(x, y), 2);
  }
  mean_rms = std::sqrt(mean_rms / 500);
  median_rms = std::sqrt(median_rms / 500);
  // Averaging 8 unit-variance values leaves a spread of 1/sqrt(8), about 0.354. An rms from 500
  // samples scatters by about 3 percent, well inside the 10 percent allowed.
  EXPECT_NEAR(mean_rms, 1.0 / std::sqrt(8.0), 0.1 / std::sqrt(8.0));
  // The spread of the 5th of 8 normal values, by simulation (the plane's
  // offsets cancel around the symmetric ring only in the mean, so the
  // median sees the plane too: simulate the same ring).
  skyweave::synth::SeededRandom sim(9);
  double sim_rms = 0;
  const int trials = 20000;
  for (int t = 0; t < trials; ++t) {
    std::vector<double> v;
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (dx != 0 || dy != 0) v.push_back(2.0 * dx + 5.0 * dy + sim.gaussian());
      }
    }
    std::sort(v.begin(), v.end());
    // The values are offsets from the centre's plane value, so this square includes the bias of
    // taking the upper middle value, just as median_rms does.
    sim_rms += v[4] * v[4];
  }
  sim_rms = std::sqrt(sim_rms / trials);
  EXPECT_NEAR(median_rms, sim_rms, 0.1 * sim_rms);
}

TEST(CellmendRings, Placements) {
  struct Case {
    const char* what;
    int nx, ny;
    std::vector<std::pair<int, int>> bad;
    int n;
    std::vector<std::pair<int, int>> nan;  // NaN pixels (bad or good)
  };
  std::vector<std::pair<int, int>> block3, block5;
  for (int y = 10; y < 13; ++y) {
    for (int x = 10; x < 13; ++x) block3.push_back({x, y});
  }
  for (int y = 10; y < 15; ++y) {
    for (int x = 12; x < 17; ++x) block5.push_back({x, y});
  }
  // Around (1, 1) radius 1 holds 3 usable pixels and radius 2 holds 8. From the corner (12, 10) of
  // the 5 x 5 block radius 2 holds 25 - 9 = 16 and radius 3 holds 49 - 16 = 33, while its centre
  // has to reach radius 4. In the 9-wide frame the mean and median settle for 15 pixels, but the
  // 30th does not exist and the input stays.
  const std::vector<Case> cases = {
      {"next to column 0 and row 0: ring 2", 30, 30, {{1, 1}, {1, 12}, {14, 1}}, 8, {}},
      {"a 3 x 3 bad block", 30, 30, block3, 8, {}},
      {"a 5 x 5 block with N = 30: ring 3", 30, 30, block5, 30, {}},
      {"a frame 5 wide has no ring", 5, 20, {{2, 2}, {3, 10}}, 8, {}},
      {"N = 0: ring 1 ends the search", 30, 30, {{10, 10}, {1, 1}}, 0, {}},
      {"N = -3: ring 1 ends the search", 30, 30, {{10, 10}, {1, 1}}, -3, {}},
      {"a NaN bad pixel is replaced, a NaN good pixel copied and never used",
       30,
       30,
       {{10, 10}, {20, 20}},
       8,
       {{10, 10}, {21, 20}, {5, 5}}},
      {"too few usable pixels within the limit", 9, 9, {{2, 2}}, 30, {}},
      {"no usable pixel within the limit", 6, 6, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 8, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Frame f = plane_frame(c.nx, c.ny);
    for (const auto& [x, y] : c.bad) f.mark(x, y);
    for (const auto& [x, y] : c.nan) f.at(x, y) = kNaN;
    const std::vector<float> mean = run(f, Mode::kMean, c.n);
    const std::vector<float> median = run(f, Mode::kMedian, c.n);
    const std::vector<float> nth = run(f, Mode::kRandom, c.n);
    for (int y = 0; y < f.ny; ++y) {
      for (int x = 0; x < f.nx; ++x) {
        const size_t i = static_cast<size_t>(y) * f.nx + x;
        if (!f.bad[i]) {
          ASSERT_TRUE(same_bits(mean[i], f.px[i]) && same_bits(median[i], f.px[i]) &&
                      same_bits(nth[i], f.px[i]));
          continue;
        }
        SCOPED_TRACE(::testing::Message() << x << "," << y);
        const std::vector<float> set = usable_set(f, x, y, c.n);
        if (set.empty()) {
          EXPECT_TRUE(same_bits(mean[i], f.px[i]) && same_bits(median[i], f.px[i]));
        } else {
          // Exact equality holds because the integer sums are exact in float, leaving a single
          // rounding in the division.
          EXPECT_EQ(mean[i], set_mean(set));
          EXPECT_EQ(median[i], set_median(set));
        }
        EXPECT_TRUE(same_bits(nth[i], nth_usable(f, x, y, c.n))) << nth[i];
      }
    }
  }
}

TEST(CellmendRings, SameOutputAsTheLiteralScan) {
  skyweave::synth::SeededRandom random(3);
  Frame f(96, 96);
  // Fractional values make the float sums inexact, so a different summing order can show up in the
  // bits.
  for (float& v : f.px) v = static_cast<float>(100 + 10 * random.gaussian());
  // The block is 40 pixels wide and the largest radius is 31, so even its middle, about 20 pixels
  // from the edge, can reach good pixels.
  for (int y = 30; y < 70; ++y) {
    for (int x = 20; x < 60; ++x) f.mark(x, y);
  }
  for (int k = 0; k < 300; ++k) {
    f.mark(static_cast<int>(random.uniform() * 96), static_cast<int>(random.uniform() * 96));
  }
  for (int k = 0; k < 100; ++k) {
    f.at(static_cast<int>(random.uniform() * 96), static_cast<int>(random.uniform() * 96)) = kNaN;
  }
  for (Mode mode : {Mode::kMean, Mode::kMedian, Mode::kRandom}) {
    // Two full rings hold 8 + 16 = 24 pixels, so 30 forces at least a third ring where 8 may stop
    // at the first.
    for (int n : {8, 30}) {
      SCOPED_TRACE(::testing::Message() << static_cast<int>(mode) << " n=" << n);
      const std::vector<float> got = run(f, mode, n);
      const std::vector<float> want = literal_scan(f, mode, n);
      long differ = 0;
      for (size_t i = 0; i < got.size(); ++i) differ += !same_bits(got[i], want[i]);
      EXPECT_EQ(differ, 0);
    }
  }
}

TEST(CellmendRings, FullyBadFrameKeepsEveryPixel) {
  // The expected output is the input itself: literal_scan would visit up to 681 * 681 - 1
  // positions for each of about a million pixels.
  Frame f(1024, 1024);
  for (size_t i = 0; i < f.px.size(); ++i) f.px[i] = static_cast<float>(i % 977);
  std::fill(f.bad.begin(), f.bad.end(), 1);
  for (Mode mode : {Mode::kMean, Mode::kMedian, Mode::kRandom}) {
    const std::vector<float> out = run(f, mode, 8);
    // Plain vector equality is enough here since the frame holds no NaN.
    EXPECT_TRUE(out == f.px);
  }
}

}  // namespace
