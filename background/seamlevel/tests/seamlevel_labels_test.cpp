// The overlap rule and the cluster labels of the pair search, as tables.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "background/seamlevel/seamlevel_overlap.h"

namespace {

struct LabelCase {
  const char* name;
  int frames;
  std::vector<std::pair<int, int>> pairs;  // kept pairs in search order (i < j)
  std::vector<int> labels;
  int clusters;
};

std::vector<int> label(int frames, const std::vector<std::pair<int, int>>& pairs) {
  ClusterLabels labels(frames);
  int last_i = -1;
  for (const auto& [i, j] : pairs) {
    if (i != last_i) labels.open(i);
    last_i = i;
    labels.join(i, j);
  }
  std::vector<int> out = labels.labels();
  out.push_back(labels.count());
  return out;
}

TEST(SeamlevelLabels, MergesKeepTheFirstSeenOrder) {
  const std::vector<LabelCase> cases = {
      // P-R and Q-R: Q opens cluster 2, which R's pair merges into 1.
      {"three frames", 3, {{0, 2}, {1, 2}}, {1, 1, 1}, 1},
      // P-U, Q-T, R-S, R-U: R's cluster 3 merges into 1.
      {"six frames", 6, {{0, 5}, {1, 4}, {2, 3}, {2, 5}}, {1, 2, 1, 1, 2, 1}, 2},
      // Clusters 1 to 3 open; 4-5 merges cluster 2 into 1 and 3 moves down to 2.
      {"labels move down", 7, {{0, 4}, {1, 5}, {2, 6}, {4, 5}}, {1, 1, 2, 0, 1, 1, 2}, 2},
      {"isolated frame", 4, {{0, 1}, {1, 3}}, {1, 1, 0, 1}, 1},
  };
  for (const LabelCase& c : cases) {
    std::vector<int> want = c.labels;
    want.push_back(c.clusters);
    EXPECT_EQ(label(c.frames, c.pairs), want) << c.name;
  }
}

TEST(SeamlevelOverlap, NeedsTwoColumnsAndTwoRows) {
  struct Case {
    const char* name;
    float b_x0, b_x1, b_y0, b_y1;
    bool overlaps;
    PixelBox first, second;
  };
  // Box A: columns 10..19, rows 20..29 on the GRF.
  const std::vector<Case> cases = {
      {"one shared column", 19, 28, 20, 29, false, {}, {}},
      {"one shared row", 10, 19, 29, 38, false, {}, {}},
      {"apart", 30, 39, 20, 29, false, {}, {}},
      {"two columns", 18, 27, 22, 31, true, {8, 9, 2, 9}, {0, 1, 0, 7}},
      {"inside", 12, 15, 21, 24, true, {2, 5, 1, 4}, {0, 3, 0, 3}},
  };
  for (const Case& c : cases) {
    OverlapBox box;
    const bool got = get_overlap_imgs(0, 10, 19, 20, 29, c.b_x0, c.b_x1, c.b_y0, c.b_y1, &box);
    EXPECT_EQ(got, c.overlaps) << c.name;
    if (!got || !c.overlaps) continue;
    EXPECT_EQ(std::vector<int>({box.first.x0, box.first.x1, box.first.y0, box.first.y1}),
              std::vector<int>({c.first.x0, c.first.x1, c.first.y0, c.first.y1}))
        << c.name;
    EXPECT_EQ(std::vector<int>({box.second.x0, box.second.x1, box.second.y0, box.second.y1}),
              std::vector<int>({c.second.x0, c.second.x1, c.second.y0, c.second.y1}))
        << c.name;
  }
}

}  // namespace
