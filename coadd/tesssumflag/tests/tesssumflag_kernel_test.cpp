// The mask co-addition of one tile against stacks written out in the test:
// the encodings, the single-plane criterion, and a tile built from windows
// against a per-pixel stack over every frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "coadd/tesssumflag/tesssumflag_kernel.h"

namespace {

struct StackRow {
  const char* what;
  std::vector<std::int16_t> stack;  // one value per frame; -1: not covered
  bool fraction;
  int expected_byte;        // plane of bit 0
  int expected_single;      // the single-plane value (bit 0 only selected)
};

// One pixel of a one-pixel tile, each stack value from its own frame.
void run_stack(const StackRow& row, int* byte, int* single) {
  MaskCoaddSettings s;
  s.bits = {0};
  s.multi = s.single = true;
  s.fraction = row.fraction;
  MaskCoaddTile tile;
  tile.reset(1, 1, s);
  std::vector<MaskWindow> windows;
  for (const std::int16_t& v : row.stack) {
    if (v == -1) continue;  // a frame that does not cover the pixel has no window there
    windows.push_back(MaskWindow{0, 0, 0, 0, &v, 1});
  }
  tile.build(windows);
  *byte = tile.planes()[0];
  *single = tile.single()[0];
}

std::vector<std::int16_t> repeat(std::int16_t v, int n) { return std::vector<std::int16_t>(n, v); }

TEST(TesssumflagKernel, EncodingOfStacks) {
  const std::int16_t bit15 = static_cast<std::int16_t>(0x8001);  // bit 15 with bit 0
  const std::vector<StackRow> rows = {
      {"fraction: M = 1 of Q = 3", {1, 2, 2}, true, 34, 1},
      {"fraction: M = Q", {1, 3, 5}, true, 101, 1},
      {"fraction: M = 0, Q > 0", {2, 4}, true, 0, 0},
      {"fraction: Q = 0 (no frame)", {}, true, 0, 0},
      {"fraction: Q = 0 (only -1 and zeros)", {-1, 0, 0}, true, 0, 0},
      {"count: 300 frames", repeat(1, 300), false, 255, 1},
      {"count: 3 frames", {1, 1, 3, 2}, false, 3, 1},
      {"-1 counts in neither", {-1, -1, 1}, true, 101, 1},
      {"bit 15 counts in neither", {bit15, bit15, 2}, true, 0, 0},
      {"bit 15 with the bit is no mark", {bit15}, false, 0, 0},
      // 0 is in the single-plane Q, not in the multi-plane Q: 1 of 2
      // positive frames (50 -> 51), 1 of 4 covering ones.
      {"0 counts in the single-plane Q only", {1, 2, 0, 0}, true, 51, 1},
  };
  for (const StackRow& row : rows) {
    SCOPED_TRACE(row.what);
    int byte = -1, single = -1;
    run_stack(row, &byte, &single);
    EXPECT_EQ(byte, row.expected_byte);
    EXPECT_EQ(single, row.expected_single);
  }
  EXPECT_EQ(fraction_byte(1, 3), 34);
  EXPECT_EQ(fraction_byte(2, 3), 67);
  EXPECT_EQ(fraction_byte(0, 0), 0);
  EXPECT_EQ(count_byte(255), 255);
  EXPECT_EQ(count_byte(256), 255);
}

TEST(TesssumflagKernel, SinglePlaneCriterion) {
  struct Row {
    int marked, covered0, min_number;
    float min_fraction;
    bool set;
  };
  const Row rows[] = {
      {1, 1, 1, 0.0f, true},     // the defaults: one covering frame with the bit
      {1, 10, 1, 0.0f, true},    // the defaults: one of many
      {0, 10, 1, 0.0f, false},
      {0, 0, 0, 0.0f, false},    // no covering frame: never
      {2, 10, 3, 0.0f, false},   // too few
      {3, 10, 3, 0.0f, true},
      {3, 10, 1, 0.3f, true},    // exactly the fraction
      {3, 10, 1, 0.31f, false},
      {5, 10, 5, 0.5f, true},
      {4, 10, 5, 0.4f, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.marked << " of " << r.covered0 << ", min "
                                    << r.min_number << ", fraction " << r.min_fraction);
    EXPECT_EQ(single_bit_set(r.marked, r.covered0, r.min_number, r.min_fraction), r.set);
  }
}

TEST(TesssumflagKernel, SelectedBitsAscendingWithoutBit15) {
  EXPECT_EQ(selected_bits(0x0005), (std::vector<int>{0, 2}));
  EXPECT_EQ(selected_bits(static_cast<std::int16_t>(0x8000)), std::vector<int>{});
  EXPECT_EQ(selected_bits(-1).size(), 15u);
  EXPECT_EQ(selected_bits(0x4100), (std::vector<int>{8, 14}));
}

// Windows of several frames over a 7 x 5 tile, partly outside it, against
// a stack of every frame at every pixel (-1 where a frame does not cover).
TEST(TesssumflagKernel, TileEqualsPerPixelStacks) {
  struct Frame {
    int col0, row0, col1, row1;
    std::vector<std::int16_t> values;
  };
  std::vector<Frame> frames = {{0, 0, 3, 2, {}}, {2, 1, 6, 4, {}}, {1, 0, 5, 4, {}},
                               {6, 3, 6, 3, {}}};
  std::uint32_t seed = 17;
  auto next = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 16;
  };
  for (Frame& f : frames) {
    const int n = (f.col1 - f.col0 + 1) * (f.row1 - f.row0 + 1);
    for (int i = 0; i < n; ++i) {
      const unsigned r = next();
      f.values.push_back(r % 7 == 0 ? 0 : r % 11 == 0 ? static_cast<std::int16_t>(0x8003)
                                                      : static_cast<std::int16_t>(r & 0x7));
    }
  }
  MaskCoaddSettings s;
  s.bits = {0, 2};
  s.multi = s.single = true;
  s.fraction = true;
  s.min_number = 2;
  s.min_fraction = 0.5f;
  std::vector<MaskWindow> windows;
  for (const Frame& f : frames) {
    windows.push_back(MaskWindow{f.col0, f.row0, f.col1, f.row1, f.values.data(),
                                 f.col1 - f.col0 + 1});
  }
  MaskCoaddTile tile;
  tile.reset(7, 5, s);
  tile.build(windows);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      SCOPED_TRACE(testing::Message() << "pixel " << x << ", " << y);
      std::vector<int> stack;
      for (const Frame& f : frames) {
        const bool in = x >= f.col0 && x <= f.col1 && y >= f.row0 && y <= f.row1;
        stack.push_back(in ? f.values[(y - f.row0) * (f.col1 - f.col0 + 1) + (x - f.col0)] : -1);
      }
      int single = 0;
      for (std::size_t k = 0; k < s.bits.size(); ++k) {
        int q = 0, q0 = 0, m = 0;
        for (int v : stack) {
          q += v > 0;
          q0 += v >= 0;
          m += v >= 0 && (v >> s.bits[k] & 1);
        }
        int byte = 0;
        const float w = 100.0f * (static_cast<float>(m) / static_cast<float>(q));
        if (q > 0 && w != 0.0f) byte = w < 100.0f ? static_cast<int>(w + 1.0f) : 101;
        EXPECT_EQ(tile.planes()[k * 35 + static_cast<std::size_t>(y * 7 + x)], byte);
        if (q0 > 0 && m >= 2 && static_cast<float>(m) / static_cast<float>(q0) >= 0.5f) {
          single |= 1 << s.bits[k];
        }
      }
      EXPECT_EQ(tile.single()[static_cast<std::size_t>(y * 7 + x)], single);
    }
  }
}

}  // namespace
