/*
 * Keeps the frames and uncertainty images of the current image set in memory, so that a change of
 * set need not reload what is already held. The ReadMap overloads turn list or map lines into
 * frame numbers and pass them to ApplySet, which updates the set and frees the positions it no
 * longer uses. Entries still not loaded are then filled by SelectiveCopy, which borrows pointers
 * from another handle, or by ReadData, which reads the files. The entry states and the owned_
 * flags must agree, as they decide what is read and what is deleted.
 */
#include "starfit/handle.h"

#include <new>
#include <string>

#include "pixcore/status.h"
#include "starfit/input_files.h"

namespace starfit {

Handle::Handle() : object() {}

Handle::Handle(int capacity) : object() { Allocate(capacity, handle_code::kMemory); }

// Free deletes owned images and merely forgets borrowed ones, so a handle that lends images must
// outlive the use of them.
Handle::~Handle() {
  for (size_t p = 0; p < owned_.size(); ++p) Free(static_cast<int>(p));
}

// Makes room for the given number of images, treating a negative capacity as 0. The caller
// supplies the error code so that the failing situation can be told apart. capacity_ changes only
// after every array has been sized.
bool Handle::Allocate(int capacity, int code) {
  try {
    const size_t n = static_cast<size_t>(capacity > 0 ? capacity : 0);
    selected_.assign(n, 0);
    selected_width_.assign(n, 0);
    selected_height_.assign(n, 0);
    // These arrays are resized, not reassigned, so images already held keep their positions when
    // the handle grows.
    data_.resize(n, nullptr);
    sigma_.resize(n, nullptr);
    owned_.resize(n, 0);
    set_.frame.reserve(n);
    set_.position.reserve(n);
    set_.state.reserve(n);
  } catch (const std::bad_alloc&) {
    Stat.PrintErrorMessage(this, "failed to allocate memory for Handle", code);
    return false;
  }
  capacity_ = capacity > 0 ? capacity : 0;
  return true;
}

// Empties one position. A position out of range is ignored, including a negative one, which
// becomes a huge unsigned number. Clearing the pointers and the flag makes a repeated call do
// nothing more.
void Handle::Free(int position) {
  const size_t p = static_cast<size_t>(position);
  if (p >= owned_.size()) return;
  if (owned_[p] != 0) {
    delete data_[p];
    delete sigma_[p];
  }
  data_[p] = nullptr;
  sigma_[p] = nullptr;
  owned_[p] = 0;
}

// Returns 1 and updates the caller's number when the handle has moved to another tile, otherwise
// 0.
int Handle::NextTile(int* tile) {
  if (tile == nullptr || tile_ == *tile) return 0;
  *tile = tile_;
  return 1;
}

// Without a map the whole list is one set: frames 0 to n - 1, as tile 1 with detection 0. This
// overload enlarges the handle when the list is longer than its capacity.
void Handle::ReadMap(pixcore::File& image_list) {
  const int n = image_list.NumberLines();
  if (n > capacity_ && !Allocate(n, handle_code::kListMemory)) return;
  std::vector<int> frames(static_cast<size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) frames[static_cast<size_t>(i)] = i;
  ApplySet(frames);
  tile_ = 1;
  detection_id_ = 0;
}

void Handle::ReadMap(MapFile& map, int line, int detection_id) {
  ReadMap(map, line, 1, detection_id);
}

// Appends one map line's frames to those gathered so far. The vector grows by the declared count
// and is then cut to what was really read: 3 frames plus a declared 4, of which 2 are read, go
// from 7 to 5. The false result tells the caller to stop, but the partial line is kept.
bool Handle::AppendLine(MapFile& map, int line, std::vector<int>& frames) {
  int tile = 0, detection = 0, count = 0;
  if (map.GetNumbers(line, &tile, &detection, &count) != 0) return false;
  int filled = static_cast<int>(frames.size());
  frames.resize(frames.size() + static_cast<size_t>(count));
  const int status = map.GetImageNumbers(line, frames.data(), count, &filled);
  frames.resize(static_cast<size_t>(filled));
  return status == 0;
}

void Handle::ReadMap(MapFile& map, int line, int count, int detection_id) {
  const bool tiles = map.map_kind == MapFile::kTileMap;
  // Callers give a tile as its line (tile number - 1).
  const int first = map.LocateLine(line, tiles ? line + 1 : detection_id);
  std::vector<int> frames;
  if (first >= 0) {
    int tile = 0, detection = 0, declared = 0;
    // The tile and detection of a joined set come from its first line, except that a tile map
    // takes the detection from the caller.
    if (map.GetNumbers(first, &tile, &detection, &declared) == 0) {
      tile_ = tile;
      detection_id_ = tiles ? detection_id : detection;
    }
    for (int l = first; l < first + count; ++l) {
      if (!AppendLine(map, l, frames)) break;
    }
  }
  ApplySet(frames);  // after a map error: the frames read so far
}

// Joins lines that need not be neighbours. Each is looked up by its index plus 1, so index 4 seeks
// number 5, and the first line names the tile and detection. Reading stops at the first line that
// is not found or fails.
void Handle::ReadMap(MapFile& map, long* lines, int count) {
  std::vector<int> frames;
  for (int i = 0; i < count; ++i) {
    const int wanted = static_cast<int>(lines[i]) + 1;
    const int line = map.LocateLine(static_cast<int>(lines[i]), wanted);
    if (line < 0 || !AppendLine(map, line, frames)) break;
    if (i == 0) {
      int tile = 0, detection = 0, declared = 0;
      if (map.GetNumbers(line, &tile, &detection, &declared) == 0) {
        tile_ = tile;
        detection_id_ = detection;
      }
    }
  }
  ApplySet(frames);
}

// The size check comes before the set is touched, so a set that is too large leaves the previous
// one in place.
void Handle::ApplySet(const std::vector<int>& frames) {
  if (static_cast<int>(frames.size()) > capacity_) {
    // The maps' checks keep every set within its handle; this guards the arrays.
    Stat.PrintErrorMessage(this, "more images in the set than the handle holds",
                           handle_code::kEntryIndex);
    return;
  }
  // Positions given up by the old set must be emptied before ReadData or CopyImage fills them for
  // new entries.
  for (int position : UpdateHandleSet(set_, frames)) Free(position);
  // New entries may take positions that borrowed entries left: their
  // pointers belong to another handle and are only forgotten.
  for (int i = 0; i < set_.size(); ++i) {
    const size_t e = static_cast<size_t>(i);
    if (set_.state[e] != kEntryNotLoaded) continue;
    const size_t p = static_cast<size_t>(set_.position[e]);
    if (owned_[p] == 0) data_[p] = nullptr, sigma_[p] = nullptr;
  }
}

// Releases the images this handle owns but keeps their entries, marked as not loaded, so a later
// ReadData can fetch them again. Borrowed entries are left as they are.
void Handle::FreeUnneeded() {
  for (int i = 0; i < set_.size(); ++i) {
    const size_t e = static_cast<size_t>(i);
    if (set_.state[e] == kEntryOwned || set_.state[e] == kEntryNotLoaded) {
      Free(set_.position[e]);
      set_.state[e] = kEntryNotLoaded;
    }
  }
}

// Loads the entries that are neither owned nor borrowed, so SelectiveCopy has to run first if
// images are to be shared. The loop ends at the first error recorded in Stat, leaving later
// entries not loaded.
void Handle::ReadData(pixcore::File& image_list, pixcore::File& sigma_list,
                      pixcore::InputMask& pmask, NumberedMasks& masks) {
  const int sigma_open = sigma_list.Opened();
  const int pmask_data = pmask.haveData() ? 1 : 0;
  const int lines = image_list.NumberLines();
  for (int i = 0; i < set_.size() && Stat.code == 0; ++i) {
    const size_t e = static_cast<size_t>(i);
    if (set_.state[e] != kEntryNotLoaded) continue;
    const int n = set_.frame[e];
    if (n < 0 || n >= lines) {
      Stat.PrintErrorMessage(this, "not enough images in image list", handle_code::kFrameNumber);
      return;
    }
    char name[pixcore::File::kMaxLineLength + 1] = "";
    char sigma_name[pixcore::File::kMaxLineLength + 1] = "";
    image_list.ReadLine(name, n + 1);
    if (sigma_open) sigma_list.ReadLine(sigma_name, n + 1);
    if (Stat.code != 0) return;
    const int p = set_.position[e];
    Free(p);
    auto* frame = new (std::nothrow) pixcore::FitsInputImage(name, pixcore::kPixelFloat,
                                                            pixcore::kRequired);
    if (frame == nullptr) {
      Stat.PrintErrorMessage(this, "failed to allocate memory for input image", handle_code::kMemory);
      return;
    }
    auto* sigma = new (std::nothrow) pixcore::SigmaMask(sigma_name, pixcore::kRequired);
    if (sigma == nullptr) {
      // The frame is not yet recorded in data_, so nothing else would delete it.
      delete frame;
      Stat.PrintErrorMessage(this, "failed to allocate memory for sigmas", handle_code::kMemory);
      return;
    }
    data_[static_cast<size_t>(p)] = frame;
    sigma_[static_cast<size_t>(p)] = sigma;
    // Ownership is recorded before the files are read, so the images are still deleted by Free if
    // the reading fails.
    owned_[static_cast<size_t>(p)] = 1;
    set_.state[e] = kEntryOwned;
    ++frames_read_;
    Read_Input(*frame, *sigma, pmask, sigma_open, pmask_data);
    // The numbered masks count frames from 1, and they go on after Read_Input has built the
    // uncertainty image they mark.
    masks.Apply(*sigma, n + 1);
  }
}

// Returns the index of the entry, not its position in data_, or -1 when the frame is absent or not
// loaded. CopyImage expects the same kind of index.
int Handle::HaveImage(int frame) const {
  for (int i = 0; i < set_.size(); ++i) {
    const size_t e = static_cast<size_t>(i);
    if (set_.frame[e] == frame && set_.state[e] != kEntryNotLoaded &&
        data_[static_cast<size_t>(set_.position[e])] != nullptr) {
      return i;
    }
  }
  return -1;
}

// Shares the image by copying pointers, not pixels. Both indices are entries and are first turned
// into positions. Free leaves owned_ at 0, so this handle will not delete what it borrows; the
// caller must set the entry's state.
void Handle::CopyImage(Handle& other, int i, int j) {
  if (i < 0 || i >= size() || j < 0 || j >= other.size()) {
    Stat.PrintErrorMessage(this, "the image index is greater than the number of images",
                           handle_code::kEntryIndex);
    return;
  }
  const size_t p = static_cast<size_t>(set_.position[static_cast<size_t>(i)]);
  const size_t q = static_cast<size_t>(other.set_.position[static_cast<size_t>(j)]);
  Free(static_cast<int>(p));
  data_[p] = other.data_[q];
  sigma_[p] = other.sigma_[q];
}

// Owned entries are skipped, but borrowed ones are looked up again, since the other handle may
// have released or replaced its image. A frame missing there is an error in strict mode; otherwise
// the entry is marked for ReadData.
void Handle::SelectiveCopy(Handle& other, int strict) {
  for (int i = 0; i < set_.size(); ++i) {
    const size_t e = static_cast<size_t>(i);
    if (set_.state[e] == kEntryOwned) continue;
    const int j = other.HaveImage(set_.frame[e]);
    if (j >= 0) {
      CopyImage(other, i, j);
      set_.state[e] = kEntryBorrowed;
    } else if (strict) {
      Stat.PrintErrorMessage(this, "the big handle doesn't have the needed image",
                             handle_code::kMissingInBig);
      return;
    } else {
      set_.state[e] = kEntryNotLoaded;
    }
  }
}

}  // namespace starfit
