// The shared pixel-group fill: visiting orders of both neighbour rules,
// groups that touch only at a corner, groups along the border, the walk
// over a group, and labels past the 16-bit range.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "frametools/common/group_fill.h"

namespace {

using frametools::GroupPoint;
using frametools::LabelMap;
using frametools::NeighborType;
using frametools::PointList;

// A picture of flagged pixels: '#' joins, anything else does not.
struct Picture {
  int nx = 0, ny = 0;
  std::vector<char> set;
  explicit Picture(const std::vector<std::string>& rows)
      : nx(static_cast<int>(rows[0].size())), ny(static_cast<int>(rows.size())) {
    for (const std::string& r : rows)
      for (char c : r) set.push_back(c == '#');
  }
};

// Every group of the picture in scan order, each as its points in fill order.
std::vector<std::vector<std::pair<int, int>>> groups(const Picture& p, NeighborType type,
                                                     uint32_t first_label = 1,
                                                     LabelMap* map = nullptr) {
  LabelMap own;
  LabelMap& labels = map != nullptr ? *map : own;
  labels.Assign(p.nx, p.ny);
  PointList points;
  std::vector<std::vector<std::pair<int, int>>> out;
  uint32_t label = first_label;
  for (int y = 0; y < p.ny; ++y) {
    for (int x = 0; x < p.nx; ++x) {
      const int i = y * p.nx + x;
      if (!p.set[i] || labels.Taken(i)) continue;
      frametools::fill_group(
          points, labels, type, x, y, label++, [&](int k) { return p.set[k] != 0; },
          [](int k) { return static_cast<float>(k); });
      std::vector<std::pair<int, int>> g;
      for (const GroupPoint& q : points.points()) {
        EXPECT_EQ(q.id, q.y * p.nx + q.x);
        EXPECT_EQ(q.flux, static_cast<float>(q.id));
        g.emplace_back(q.x, q.y);
      }
      out.push_back(g);
      points.Reset();
    }
  }
  return out;
}

TEST(GroupFill, VisitsNeighboursInTheRulesOrder) {
  const Picture plus({".#.", "###", ".#."});
  // From the seed (1,0): (1,1) below; from it left, right, then below.
  EXPECT_EQ(groups(plus, NeighborType::kSidesOnly),
            (std::vector<std::vector<std::pair<int, int>>>{{{1, 0}, {1, 1}, {0, 1}, {2, 1}, {1, 2}}}));
  const Picture block({"###", "###", "###"});
  // From the seed (0,0): dx outer, dy inner, so (0,1) before (1,0).
  EXPECT_EQ(groups(block, NeighborType::kSidesAndCorners),
            (std::vector<std::vector<std::pair<int, int>>>{
                {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}}));
  EXPECT_EQ(groups(block, NeighborType::kSidesOnly),
            (std::vector<std::vector<std::pair<int, int>>>{
                {{0, 0}, {1, 0}, {0, 1}, {2, 0}, {1, 1}, {0, 2}, {2, 1}, {1, 2}, {2, 2}}}));
}

TEST(GroupFill, CornerPairSplitsOnlyUnderSidesOnly) {
  const Picture pair({"#..", ".#.", "..."});
  EXPECT_EQ(groups(pair, NeighborType::kSidesOnly).size(), 2u);
  EXPECT_EQ(groups(pair, NeighborType::kSidesAndCorners).size(), 1u);
  // Without a rule a group is its seed alone.
  EXPECT_EQ(groups(Picture({"##"}), NeighborType::kNone).size(), 2u);
}

TEST(GroupFill, BorderRingIsOneGroupWithoutReadingOutside) {
  const Picture ring({"#####", "#...#", "#...#", "#####"});
  for (NeighborType type : {NeighborType::kSidesOnly, NeighborType::kSidesAndCorners}) {
    const auto g = groups(ring, type);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].size(), 14u);
    EXPECT_EQ(g[0][0], std::make_pair(0, 0));
  }
}

TEST(GroupFill, WalkReachesEveryPointThenReportsTheEnd) {
  PointList points;
  LabelMap labels;
  labels.Assign(2, 1);
  frametools::fill_group(points, labels, NeighborType::kSidesOnly, 1, 0, 1,
                         [](int) { return false; }, [](int) { return 2.5f; });
  int x = -1, y = -1, id = -1;
  float flux = 0.0f;
  points.ResetPoint();
  points.GetCurrentPoint(&x, &y);  // before the first point: nothing set
  EXPECT_EQ(x, -1);
  ASSERT_EQ(points.PushPoint(), 0);
  points.GetCurrentPoint(&x, &y);
  points.GetCurrentPoint(&id);
  points.GetCurrentFlux(&flux);
  EXPECT_EQ(std::make_pair(x, y), std::make_pair(1, 0));
  EXPECT_EQ(id, 1);
  EXPECT_EQ(flux, 2.5f);
  EXPECT_EQ(points.PushPoint(), 1);
  EXPECT_EQ(points.GetNumCurrentPoints(), 1);
}

// Ten groups of 2 to 5 pixels filled under labels 65,534 to 65,543: a 16-bit
// map would store 0 for the third and fill it without end.
TEST(GroupFill, LabelsPastSixteenBitsTakeEachPixelOnce) {
  // Group g is a run of 2 + g % 4 pixels on row 2g, the rows between empty.
  std::vector<std::string> rows(20, std::string(8, '.'));
  for (int g = 0; g < 10; ++g) {
    for (int k = 0; k < 2 + g % 4; ++k) rows[static_cast<size_t>(2 * g)][static_cast<size_t>(k + g % 3)] = '#';
  }
  const Picture p(rows);
  for (NeighborType type : {NeighborType::kSidesOnly, NeighborType::kSidesAndCorners}) {
    LabelMap labels;
    const auto g = groups(p, type, 65534u, &labels);
    ASSERT_EQ(g.size(), 10u);
    std::vector<int> taken(p.set.size(), 0);
    for (size_t k = 0; k < g.size(); ++k) {
      EXPECT_EQ(g[k].size(), static_cast<size_t>(2 + k % 4));
      for (const auto& [x, y] : g[k]) {
        ++taken[static_cast<size_t>(y * p.nx + x)];
        EXPECT_EQ(labels[static_cast<size_t>(y * p.nx + x)], 65534u + k);
      }
    }
    for (size_t i = 0; i < p.set.size(); ++i) EXPECT_EQ(taken[i], p.set[i] ? 1 : 0);
  }
}

}  // namespace
