#include "starfit/user_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "support/common/wcstools.h"
#include "synth/seeded_random.h"

namespace starfit {
namespace {

// The forward and backward walks over the sorted order that stop at the
// first row 3 x binsize away in Dec: the reference the mended search keeps
// wherever those walks find every neighbour.
std::vector<int> dec_bounded_walk(const UserListOrder& order, const std::vector<double>& ra,
                                  const std::vector<double>& dec, int r, double distance) {
  std::vector<int> group{r};
  const int n = static_cast<int>(ra.size());
  auto near = [&](int k) { return wcsdist(ra[r], dec[r], ra[k], dec[k]) * 3600.0 <= distance; };
  double current = dec[r];
  for (int p = order.inp_sort_index[r]; current - dec[r] <= 3 * order.binsize;) {
    if (++p >= n) break;
    const int k = order.sort_index[p];
    current = dec[k];
    if (near(k)) group.push_back(k);
  }
  current = dec[r];
  for (int p = order.inp_sort_index[r]; dec[r] - current < 3 * order.binsize;) {
    if (--p < 0) break;
    const int k = order.sort_index[p];
    current = dec[k];
    if (near(k)) group.push_back(k);
  }
  return group;
}

std::vector<int> brute_force_group(const std::vector<double>& ra, const std::vector<double>& dec,
                                   int r, double distance) {
  std::vector<int> group;
  for (int k = 0; k < static_cast<int>(ra.size()); ++k) {
    if (k != r && wcsdist(ra[r], dec[r], ra[k], dec[k]) * 3600.0 <= distance) group.push_back(k);
  }
  return group;
}

std::vector<int> members_sorted(std::vector<int> group) {
  group.erase(group.begin());
  std::sort(group.begin(), group.end());
  return group;
}

TEST(SortUserList, BinsCloseWithTheFirstRowBeyondAndSortByRaInside) {
  // The third row closes the first bin and belongs to it; the fourth is a
  // bin of its own. RA descends with the row, so each bin reverses.
  const std::vector<double> ra{5.3, 5.2, 5.1, 5.0};
  const std::vector<double> dec{10.0000, 10.0003, 10.0010, 10.0020};
  const UserListOrder order = SortUserList(ra.data(), dec.data(), 4, 1.0);
  EXPECT_NEAR(order.binsize, 0.000556, 1e-6);
  EXPECT_EQ(order.sort_index, (std::vector<int>{2, 1, 0, 3}));
  EXPECT_EQ(order.inp_sort_index, (std::vector<int>{2, 1, 0, 3}));
}

TEST(SortUserList, OneRowAndZeroDistance) {
  const double one = 1.0;
  const UserListOrder single = SortUserList(&one, &one, 1, 1.0);
  EXPECT_EQ(single.sort_index, std::vector<int>{0});
  EXPECT_EQ(single.inp_sort_index, std::vector<int>{0});

  // Without a distance the order is by Dec alone, whatever the RAs.
  const std::vector<double> ra{1.0, 4.0, 2.0, 3.0};
  const std::vector<double> dec{0.3, 0.1, 0.4, 0.2};
  const UserListOrder plain = SortUserList(ra.data(), dec.data(), 4, 0.0);
  EXPECT_EQ(plain.sort_index, (std::vector<int>{1, 3, 0, 2}));
  EXPECT_EQ(plain.inp_sort_index, (std::vector<int>{2, 0, 3, 1}));
}

TEST(FindUserGroup, NeighboursFindEachOtherPastAFarBinCloser) {
  // A and B lie 0.72" apart; C closes their bin a degree away and sorts
  // between them by RA, where the Dec-bounded walk from A stops.
  const std::vector<double> ra{20.0, 20.00001, 20.00002};
  const std::vector<double> dec{10.0, 11.0, 10.0002};
  const UserListOrder order = SortUserList(ra.data(), dec.data(), 3, 1.0);
  ASSERT_EQ(order.sort_index, (std::vector<int>{0, 1, 2}));
  ASSERT_EQ(dec_bounded_walk(order, ra, dec, 0, 1.0), std::vector<int>{0});
  EXPECT_EQ(FindUserGroup(order, ra.data(), dec.data(), 0, 1.0), (std::vector<int>{0, 2}));
  EXPECT_EQ(FindUserGroup(order, ra.data(), dec.data(), 2, 1.0), (std::vector<int>{2, 0}));
  EXPECT_EQ(FindUserGroup(order, ra.data(), dec.data(), 1, 1.0), std::vector<int>{1});
}

TEST(FindUserGroup, ClusteredPositionsMatchABruteForceSearch) {
  skyweave::synth::SeededRandom random(31);
  auto centre = [&] { return random.uniform(-0.01, 0.01); };
  auto scatter = [&] { return random.uniform(-1.5 / 3600, 1.5 / 3600); };
  std::vector<double> ra, dec;
  for (int cluster = 0; cluster < 30; ++cluster) {
    // A third of the clusters straddle RA 0.
    const double ra0 = (cluster % 3 == 0 ? 0.0 : 150.0) + centre(), dec0 = 2.0 + centre();
    for (int i = 0; i < 10; ++i) {
      ra.push_back(std::fmod(ra0 + scatter() + 360.0, 360.0));
      dec.push_back(dec0 + scatter());
    }
  }
  const double distance = 1.2;
  const int n = static_cast<int>(ra.size());
  const UserListOrder order = SortUserList(ra.data(), dec.data(), n, distance);
  int complete_walks = 0, grouped = 0;
  for (int r = 0; r < n; ++r) {
    const std::vector<int> group = FindUserGroup(order, ra.data(), dec.data(), r, distance);
    ASSERT_EQ(group.front(), r);
    const std::vector<int> expected = brute_force_group(ra, dec, r, distance);
    ASSERT_EQ(members_sorted(group), expected) << "row " << r;
    grouped += expected.empty() ? 0 : 1;
    for (int k : expected) {
      const std::vector<int> back = FindUserGroup(order, ra.data(), dec.data(), k, distance);
      EXPECT_NE(std::find(back.begin(), back.end(), r), back.end()) << r << " and " << k;
    }
    const std::vector<int> walk = dec_bounded_walk(order, ra, dec, r, distance);
    if (members_sorted(walk) == expected) {
      ++complete_walks;
      EXPECT_EQ(group, walk) << "row " << r;
    }
  }
  EXPECT_GT(grouped, n / 2);
  EXPECT_GT(complete_walks, n / 2);
}

}  // namespace
}  // namespace starfit
