// The ordered pixel list of one pixel group, which is also the queue of
// the breadth-first fill that grows it: points are appended in the order
// they are found and walked in the same order.
//
// The walk starts before the first point (ResetPoint); PushPoint moves to
// the next point and reports the end. The points live in one vector that
// Reset empties but keeps, so growing a group allocates nothing once the
// vector has reached the size of the largest group.
#pragma once

#include <cstddef>
#include <vector>

namespace frametools {

// One pixel of a group: 0-based column and row, index y * nx + x, and the
// value the tool records for it.
struct GroupPoint {
  int x = 0;
  int y = 0;
  int id = 0;
  float flux = 0.0f;
};

class PointList {
 public:
  void Add(int x, int y, int id, float flux) { points_.push_back(GroupPoint{x, y, id, flux}); }
  // The walk back before the first point.
  void ResetPoint() { cursor_ = kBeforeFirst; }
  // 1 at the end of the list (the walk stays on the last point); else
  // moves to the next point and returns 0.
  int PushPoint() {
    if (cursor_ + 1 >= static_cast<long>(points_.size())) return 1;
    ++cursor_;
    return 0;
  }
  // The point the walk has reached; before the first point nothing is set.
  void GetCurrentPoint(int* id) const {
    if (const GroupPoint* p = Current()) *id = p->id;
  }
  void GetCurrentPoint(int* x, int* y) const {
    if (const GroupPoint* p = Current()) {
      *x = p->x;
      *y = p->y;
    }
  }
  void GetCurrentFlux(float* flux) const {
    if (const GroupPoint* p = Current()) *flux = p->flux;
  }
  int GetNumCurrentPoints() const { return static_cast<int>(points_.size()); }
  // Empties the list (its storage is kept) and resets the walk.
  void Reset() {
    points_.clear();
    cursor_ = kBeforeFirst;
  }
  const std::vector<GroupPoint>& points() const { return points_; }

 private:
  static constexpr long kBeforeFirst = -1;
  const GroupPoint* Current() const {
    return cursor_ == kBeforeFirst ? nullptr : &points_[static_cast<size_t>(cursor_)];
  }
  std::vector<GroupPoint> points_;
  long cursor_ = kBeforeFirst;
};

}  // namespace frametools
