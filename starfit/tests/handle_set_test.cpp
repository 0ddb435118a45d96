// The set update of an image handle, over sequences of frame lists: kept
// frames keep their positions and are not read again, dropped owned frames
// are freed, borrowed ones never; a frame dropped and needed again is read
// again. The reads are counted by a small cache that loads what is not
// owned after each update.
#include "starfit/handle_set.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using starfit::HandleSet;

// A cache that reads every not-loaded entry after each update and counts
// the reads and frees per frame.
struct CountingCache {
  HandleSet set;
  std::map<int, int> holder;  // cache position -> frame held
  int reads = 0;
  int frees = 0;

  void Need(const std::vector<int>& frames) {
    for (int position : starfit::UpdateHandleSet(set, frames)) {
      ASSERT_EQ(holder.count(position), 1u) << "freed a position that holds nothing";
      holder.erase(position);
      ++frees;
    }
    for (int j = 0; j < set.size(); ++j) {
      if (set.state[j] != starfit::kEntryNotLoaded) continue;
      ASSERT_EQ(holder.count(set.position[j]), 0u) << "a new frame over a kept one";
      holder[set.position[j]] = set.frame[j];
      set.state[j] = starfit::kEntryOwned;
      ++reads;
    }
  }
};

TEST(StarfitHandleSet, KeptFramesStayInPlaceAndOnlyNewOnesAreRead) {
  struct Step {
    std::vector<int> frames;
    int reads, frees;            // in this step
    std::vector<int> positions;  // of the new set's entries
  };
  const std::vector<Step> steps = {
      {{4, 7, 9}, 3, 0, {0, 1, 2}},
      {{7, 9, 11}, 1, 1, {1, 2, 0}},  // 4 freed, 11 takes its position
      {{11, 7, 9, 2, 5}, 2, 0, {0, 1, 2, 3, 4}},
      {{5, 4}, 1, 4, {4, 0}},  // 4 was dropped in step 2: read again
      {{5, 4}, 0, 0, {4, 0}},  // the same set: nothing read
  };
  CountingCache cache;
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i));
    const int reads = cache.reads, frees = cache.frees;
    cache.Need(steps[i].frames);
    EXPECT_EQ(cache.reads - reads, steps[i].reads);
    EXPECT_EQ(cache.frees - frees, steps[i].frees);
    EXPECT_EQ(cache.set.position, steps[i].positions);
    for (int j = 0; j < cache.set.size(); ++j)
      EXPECT_EQ(cache.holder[cache.set.position[j]], cache.set.frame[j]);
  }
}

TEST(StarfitHandleSet, BorrowedFramesAreNeitherKeptNorFreed) {
  HandleSet set;
  set.frame = {3, 8};
  set.position = {0, 1};
  set.state = {starfit::kEntryBorrowed, starfit::kEntryOwned};
  const std::vector<int> freed = starfit::UpdateHandleSet(set, {3, 6});
  EXPECT_TRUE(freed == std::vector<int>{1});  // only the owned frame 8
  EXPECT_EQ(set.state, (std::vector<int>{starfit::kEntryNotLoaded, starfit::kEntryNotLoaded}));
  EXPECT_EQ(set.position, (std::vector<int>{0, 1}));
}

}  // namespace
