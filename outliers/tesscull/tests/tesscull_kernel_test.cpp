// tesscull's box-mode kernel against the plain path it replaces: for every
// pixel the whole box gathered afresh, its median and MAD by
// GetMedianMAD's sorts, and the same judgement. Parts of different sizes
// and offsets (so parts begin and end inside rows), NaN holes, tied
// values, box sizes and index biases; the deviations must agree bit for
// bit, and so must the outlier counts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "outliers/common/stack_stats.h"
#include "outliers/tesscull/tesscull_kernel.h"
#include "synth/seeded_random.h"

namespace {

constexpr int kWidth = 23, kHeight = 17;

// Parts at seeded places in a kWidth x kHeight tile; values from a few
// levels (ties) or Gaussian, about one in eight NaN.
TesscullTile make_tile(int parts, bool ties, skyweave::synth::SeededRandom* rng) {
  TesscullTile t;
  for (int f = 0; f < parts; ++f) {
    TesscullPart p;
    p.tile_col0 = static_cast<int>(rng->uniform(0, kWidth - 3));
    p.tile_col1 = std::min(kWidth - 1, p.tile_col0 + 2 + static_cast<int>(rng->uniform(0, 15)));
    p.tile_row0 = static_cast<int>(rng->uniform(0, kHeight - 3));
    p.tile_row1 = std::min(kHeight - 1, p.tile_row0 + 2 + static_cast<int>(rng->uniform(0, 12)));
    p.frame_window = FrameWindowBounds{0, p.tile_col1 - p.tile_col0, 0, p.tile_row1 - p.tile_row0};
    const int n = (p.tile_col1 - p.tile_col0 + 1) * (p.tile_row1 - p.tile_row0 + 1);
    for (int i = 0; i < n; ++i) {
      const double v = ties ? std::floor(rng->uniform(0, 5)) : 100.0 + rng->gaussian();
      p.values.push_back(rng->uniform() < 0.125 ? NAN : static_cast<float>(v));
    }
    p.deviations.assign(p.values.size(), NAN);
    t.col0 = std::min(t.col0, p.tile_col0);
    t.col1 = std::max(t.col1, p.tile_col1);
    t.row0 = std::min(t.row0, p.tile_row0);
    t.row1 = std::max(t.row1, p.tile_row1);
    t.frames.push_back(f);
    t.parts.push_back(std::move(p));
  }
  return t;
}

float value_at(const TesscullPart& p, int x, int y) {
  return p.values[tesscull_part_index(p, x, y)];
}

bool covers(const TesscullPart& p, int x, int y) {
  return x >= p.tile_col0 && x <= p.tile_col1 && y >= p.tile_row0 && y <= p.tile_row1;
}

// The plain path at every pixel: the stack and the whole box gathered, the
// box median and MAD by GetMedianMAD, the stack's own where no stack value
// lies within them (skipped below 3 values), a deviation wherever a
// covering frame's value is valid.
void plain_box_mode(TesscullTile* t, int half_x, int half_y, int bias, std::vector<int>* counts) {
  for (int y = t->row0; y <= t->row1; ++y) {
    for (int x = t->col0; x <= t->col1; ++x) {
      std::vector<double> stack, box;
      for (const TesscullPart& p : t->parts) {
        if (!covers(p, x, y)) continue;
        if (!std::isnan(value_at(p, x, y))) stack.push_back(value_at(p, x, y));
        for (int yy = std::max(y - half_y, p.tile_row0); yy <= std::min(y + half_y, p.tile_row1);
             ++yy) {
          for (int xx = std::max(x - half_x, p.tile_col0); xx <= std::min(x + half_x, p.tile_col1);
               ++xx) {
            if (!std::isnan(value_at(p, xx, yy))) box.push_back(value_at(p, xx, yy));
          }
        }
      }
      if (box.size() < 3) continue;
      double centre = 0, spread = 0;
      ASSERT_EQ(GetMedianMAD(box.data(), static_cast<int>(box.size()), bias, &centre, &spread), 0);
      const bool inside = std::any_of(stack.begin(), stack.end(), [&](double v) {
        return v >= centre - spread && v <= centre + spread;
      });
      if (!inside) {
        if (stack.size() < 3) continue;
        ASSERT_EQ(GetMedianMAD(stack.data(), static_cast<int>(stack.size()), 0, &centre, &spread),
                  0);
      }
      if (spread == 0.0) continue;
      for (std::size_t k = 0; k < t->parts.size(); ++k) {
        TesscullPart& p = t->parts[k];
        if (!covers(p, x, y) || std::isnan(value_at(p, x, y))) continue;
        p.deviations[tesscull_part_index(p, x, y)] =
            static_cast<float>((value_at(p, x, y) - centre) / spread);
        ++(*counts)[k];
      }
    }
  }
}

TEST(TesscullKernel, BoxModeEqualsThePlainPathBitForBit) {
  skyweave::synth::SeededRandom rng(2026);
  struct Box {
    int x, y, bias;
  };
  for (const Box& b : {Box{3, 3, 1}, Box{5, 5, 1}, Box{5, 3, 0}, Box{3, 5, 2}, Box{7, 7, 4}}) {
    for (bool ties : {false, true}) {
      for (int parts : {4, 10}) {
        SCOPED_TRACE(std::to_string(b.x) + " x " + std::to_string(b.y) + " bias " +
                     std::to_string(b.bias) + (ties ? ", ties, " : ", ") + std::to_string(parts) +
                     " parts");
        TesscullTile tile = make_tile(parts, ties, &rng);
        TesscullTile plain = tile;
        TesscullRun run;
        run.box = true;
        run.half_x = b.x / 2;
        run.half_y = b.y / 2;
        run.ctx.median_bias = b.bias;
        run.stack.assign(static_cast<std::size_t>(parts), 0.0);
        run.counts.assign(static_cast<std::size_t>(parts), 0);
        ModuleStatus status{0, 0};
        ASSERT_TRUE(tesscull_judge_tile(&tile, &run, &status));
        EXPECT_EQ(status.code, 0);
        std::vector<int> counts(static_cast<std::size_t>(parts), 0);
        plain_box_mode(&plain, run.half_x, run.half_y, b.bias, &counts);
        EXPECT_EQ(run.counts, counts);
        long judged = 0;
        for (std::size_t k = 0; k < tile.parts.size(); ++k) {
          const std::vector<float>& got = tile.parts[k].deviations;
          const std::vector<float>& want = plain.parts[k].deviations;
          ASSERT_EQ(got.size(), want.size());
          for (std::size_t i = 0; i < got.size(); ++i) {
            judged += !std::isnan(want[i]);
            EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(float)), 0)
                << "part " << k << " pixel " << i << ": " << got[i] << " vs " << want[i];
          }
        }
        EXPECT_GT(judged, 0);
      }
    }
  }
}

}  // namespace
