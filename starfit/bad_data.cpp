/*
 * Turns the outlier entries of each source's PS2FitMap into areas of the bad-source masks and
 * lines of the bad-frame map. Both passes walk the linked chain and ask ExcludedInSlot about slot
 * k; the same k indexes the AcceptedFrames arrays, so the slots must follow acceptance order.
 */
#include "starfit/bad_data.h"

#include <cstdio>
#include <string>

namespace starfit {

bool ExcludedInSlot(const PointSource& source, int slot) {
  if (source.AreaSize() <= 0) return false;
  // The map holds AreaSize() entries per slot, and the first one speaks for the whole slot: with
  // an area of 25, slot 2 is judged by entry 50.
  const size_t first = static_cast<size_t>(slot) * static_cast<size_t>(source.AreaSize());
  return first < source.PS2FitMap.size() && source.PS2FitMap[first] == kOutlierSlot;
}

void MarkBadPointSources(const PointSource* chain, const AcceptedFrames& frames, CharImage& masks) {
  if (!masks.exists()) return;
  for (int k = 0; k < frames.count; ++k) {
    for (const PointSource* s = chain; s != nullptr; s = s->next) {
      if (!ExcludedInSlot(*s, k) || static_cast<size_t>(k) >= s->LocalPS.size()) continue;
      const TwoDPoint& at = s->LocalPS[static_cast<size_t>(k)];
      masks.MarkArea(frames.numbers[k], frames.widths[k], frames.heights[k], at.x, at.y, s->FitX,
                     s->FitY);
    }
  }
}

void MarkBadImages(const PointSource* chain, const AcceptedFrames& frames, BufferFile& map) {
  if (map.Opened() == 0) return;
  int member = 1;
  for (const PointSource* s = chain; s != nullptr; s = s->next, ++member) {
    std::string numbers;
    int count = 0;
    char field[32];
    for (int k = 0; k < frames.count; ++k) {
      if (!ExcludedInSlot(*s, k)) continue;
      std::snprintf(field, sizeof field, ",%d", frames.numbers[k] + 1);
      numbers += field;
      ++count;
    }
    if (count == 0) continue;
    char head[64];
    // Built after the loop because the count precedes the frame numbers: "17,2,3" and then
    // ",1,4,9".
    std::snprintf(head, sizeof head, "%d,%d,%d", s->detection_id, member, count);
    map.Append((head + numbers + "\n").c_str());
  }
}

}  // namespace starfit
