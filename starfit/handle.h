// The image handle: a cache of frames (data and uncertainty images) for
// the current detection, tile or the whole image list. A new set of frames
// keeps the frames the handle already owns in place, frees the ones no
// longer needed and reads only the new ones; a handle may instead borrow
// frames from a larger handle without copying pixels. SelectImages offers
// the frames to the detection's sources and the fit and writes the
// detection's lines of the output detection map; the two marking
// operations record the frames rejected as outliers.
#pragma once

#include <vector>

#include "pixcore/error_codes.h"
#include "pixcore/file.h"
#include "pixcore/fits_image.h"
#include "pixcore/masks.h"
#include "pixcore/object.h"
#include "starfit/char_image.h"
#include "starfit/common/buffer_file.h"
#include "starfit/handle_set.h"
#include "starfit/map_file.h"
#include "starfit/numbered_masks.h"

namespace starfit {

class Fitting;
class PointSource;

namespace handle_code {
// Handle(int), frames
inline constexpr int kMemory = pixcore::fn::IMAGE_SETUP | pixcore::msg::MEMORY_ALLOCATION_FAILED;
// ReadMap(File&)
inline constexpr int kListMemory = pixcore::fn::MAP_FILE | pixcore::msg::MEMORY_ALLOCATION_FAILED;
// cannot match the map
inline constexpr int kMapLine = pixcore::fn::MAP_FILE | pixcore::msg::BEYOND_LAST_ITEM;
// not enough images in image list
inline constexpr int kFrameNumber = pixcore::fn::IMAGE_SETUP | pixcore::msg::BEYOND_LAST_ITEM;
// an entry beyond the set
inline constexpr int kEntryIndex = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::VALUE_OUT_OF_RANGE;
// strict borrow of a missing frame
inline constexpr int kMissingInBig = pixcore::fn::IMAGE_COPYDATA | pixcore::msg::VALUE_MISSING;
}  // namespace handle_code

class Handle : public pixcore::object {
 public:
  // Without arrays: the image-list cache, sized by ReadMap(File&).
  Handle();
  // Room for `capacity` entries.
  explicit Handle(int capacity);
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  // Frees the frames the handle owns, never borrowed ones.
  ~Handle() override;

  // When the handle's tile differs from *tile: stores it there, nonzero.
  virtual int NextTile(int* tile);
  // Every frame of the image list, entry i = frame i; tile 1, detection 0.
  virtual void ReadMap(pixcore::File& image_list);
  // The set of one map line (data line `line`, detection `detection_id`).
  virtual void ReadMap(MapFile& map, int line, int detection_id);
  // The union of `count` consecutive map lines from `line` on (a blend).
  virtual void ReadMap(MapFile& map, int line, int count, int detection_id);
  // The union of the listed detection-map lines (a user-mode group).
  virtual void ReadMap(MapFile& map, long* lines, int count);
  // Loads every entry not loaded: the frame, its uncertainties (or unit
  // weights), the PMask, the gain correction and the numbered masks.
  virtual void ReadData(pixcore::File& image_list, pixcore::File& sigma_list,
                        pixcore::InputMask& pmask, NumberedMasks& masks);
  // Offers the frames to the chain and the fit; *accepted frames were
  // copied into the fit, and the chain's detection-map lines appended.
  virtual void SelectImages(PointSource* chain, Fitting& fit, int* accepted, BufferFile& out_map);
  // Frees the frames of the owned entries and of entries not loaded.
  virtual void FreeUnneeded();
  // The first loaded entry holding frame `frame`, or -1.
  virtual int HaveImage(int frame) const;
  // Entry i takes the frame objects of `other`'s entry j.
  virtual void CopyImage(Handle& other, int i, int j);
  // Borrows from `other` every entry not owned; a frame `other` lacks is
  // an error when `strict`, else left for ReadData.
  virtual void SelectiveCopy(Handle& other, int strict);

  // The marks of the last selected detection (bad-source masks, bad-frame map).
  void MarkBadPointSources(PointSource* chain, CharImage& masks) const;
  void MarkBadImages(PointSource* chain, BufferFile& map) const;

  int size() const { return set_.size(); }
  int capacity() const { return capacity_; }
  int tile() const { return tile_; }
  int detection_id() const { return detection_id_; }
  const HandleSet& set() const { return set_; }
  // The frames accepted for the last detection, in acceptance order.
  const std::vector<int>& selected() const { return selected_; }
  int accepted() const { return accepted_; }
  // Frames this handle has read since it was built (a test counter).
  long long frames_read() const { return frames_read_; }

 private:
  bool Allocate(int capacity, int code);
  // The set update with `frames` (each once).
  void ApplySet(const std::vector<int>& frames);
  void Free(int position);
  // Appends the frames of data line `line` to `frames`; false on an error.
  bool AppendLine(MapFile& map, int line, std::vector<int>& frames);

  int capacity_ = 0;
  int tile_ = 0;
  int detection_id_ = 0;
  HandleSet set_;
  std::vector<int> selected_;
  std::vector<int> selected_width_;
  std::vector<int> selected_height_;
  int accepted_ = 0;
  // Per cache position: the frame objects, and whether this handle owns them.
  std::vector<pixcore::FitsInputImage*> data_;
  std::vector<pixcore::SigmaMask*> sigma_;
  std::vector<char> owned_;
  long long frames_read_ = 0;
};

}  // namespace starfit
