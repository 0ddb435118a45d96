/*
 * Matches a new frame list against the owned entries of the current set in three passes: keep what
 * is owned, place the rest, then collect what was dropped. Only bookkeeping changes here; the
 * frame objects stay with the caller.
 */
#include "starfit/handle_set.h"

#include <cstddef>
#include <set>
#include <unordered_map>

namespace starfit {

std::vector<int> UpdateHandleSet(HandleSet& set, const std::vector<int>& frames) {
  std::unordered_map<int, int> owned;  // frame number -> current owned entry
  for (int l = 0; l < set.size(); ++l) {
    if (set.state[static_cast<std::size_t>(l)] == kEntryOwned)
      owned.emplace(set.frame[static_cast<std::size_t>(l)], l);
  }
  HandleSet next;
  next.frame = frames;
  next.position.assign(frames.size(), -1);
  next.state.assign(frames.size(), kEntryNotLoaded);
  std::vector<bool> kept(set.frame.size(), false);
  std::set<int> kept_positions;
  for (std::size_t j = 0; j < frames.size(); ++j) {
    const auto it = owned.find(frames[j]);
    // The kept flag lets one owned entry serve one request only, so no two entries share its
    // position.
    if (it == owned.end() || kept[static_cast<std::size_t>(it->second)]) continue;
    kept[static_cast<std::size_t>(it->second)] = true;
    next.state[j] = kEntryOwned;
    next.position[j] = set.position[static_cast<std::size_t>(it->second)];
    kept_positions.insert(next.position[j]);
  }
  int counter = 0;  // new frames take the lowest positions kept frames leave free
  for (std::size_t j = 0; j < frames.size(); ++j) {
    if (next.state[j] != kEntryNotLoaded) continue;
    while (kept_positions.count(counter) != 0) ++counter;
    // Positions stay below frames.size(). With frames 4, 7, 9 owned at 0, 1, 2, the list 7, 12, 4
    // keeps 1 and 0, gives 12 position 2 and returns 2 as freed.
    next.position[j] = counter++;
  }
  std::vector<int> freed;
  for (int l = 0; l < set.size(); ++l) {
    if (set.state[static_cast<std::size_t>(l)] == kEntryOwned &&
        !kept[static_cast<std::size_t>(l)]) {
      freed.push_back(set.position[static_cast<std::size_t>(l)]);
    }
  }
  set = std::move(next);
  return freed;
}

}  // namespace starfit
