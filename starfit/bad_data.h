// The marks of one fitted detection: the fitting areas of the chain's
// sources in the frames rejected for them (the bad-source masks) and the
// bad-frame map's lines. Called after every detection, fitted or not; the
// positions used are the sources' recorded ones in each frame slot.
#pragma once

#include "starfit/char_image.h"
#include "starfit/common/buffer_file.h"
#include "starfit/point_source.h"

namespace starfit {

// The frames a detection was offered and accepted, in acceptance order.
struct AcceptedFrames {
  const int* numbers = nullptr;  // 0-based positions in the image list
  const int* widths = nullptr;
  const int* heights = nullptr;
  int count = 0;
};

// The PS2FitMap value of a frame slot left out of a source as an outlier.
inline constexpr int kOutlierSlot = -1000;

// True when frame slot `slot` was left out of `source` as an outlier.
bool ExcludedInSlot(const PointSource& source, int slot);
// Marks in every accepted frame the areas of the members rejected there.
void MarkBadPointSources(const PointSource* chain, const AcceptedFrames& frames, CharImage& masks);
// Appends "id,member,count,frames..." for every member with an outlier frame.
void MarkBadImages(const PointSource* chain, const AcceptedFrames& frames, BufferFile& map);

}  // namespace starfit
