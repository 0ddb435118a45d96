// The set update of an image handle: when a detection needs a new list of
// frames, frames the handle already owns stay at their cache positions (no
// re-read, no copy), new frames take the lowest positions kept frames do
// not hold, and owned frames no longer needed are freed. Borrowed frames
// are never kept (they come back by borrowing or reading) and never freed.
#pragma once

#include <vector>

namespace starfit {

inline constexpr int kEntryNotLoaded = -1;
inline constexpr int kEntryOwned = 0;
inline constexpr int kEntryBorrowed = 1;

// A handle's current set: per entry its 0-based frame number, cache
// position and state.
struct HandleSet {
  std::vector<int> frame;
  std::vector<int> position;
  std::vector<int> state;

  int size() const { return static_cast<int>(frame.size()); }
};

// Replaces `set` by `frames` (each frame once). Returns the cache
// positions whose owned frames are no longer needed, for the caller to free
// before it reads the new ones.
std::vector<int> UpdateHandleSet(HandleSet& set, const std::vector<int>& frames);

}  // namespace starfit
