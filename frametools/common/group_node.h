// The part that every frame tool's pixel-group node shares: the group's
// point list with the walk over it. Each tool's node derives from it and
// adds its own parameters, fill and tests.
#pragma once

#include "frametools/common/point_list.h"
#include "pixcore/object.h"

namespace frametools {

class GroupNode : public pixcore::object {
 public:
  virtual void ResetPoint() { points_.ResetPoint(); }
  virtual void GetCurrentPoint(int* id) { points_.GetCurrentPoint(id); }
  virtual void GetCurrentPoint(int* x, int* y) { points_.GetCurrentPoint(x, y); }
  virtual void GetCurrentFlux(float* flux) { points_.GetCurrentFlux(flux); }
  virtual int GetNumCurrentPoints() { return points_.GetNumCurrentPoints(); }
  virtual int PushPoint() { return points_.PushPoint(); }
  virtual void Reset() { points_.Reset(); }

 protected:
  PointList points_;
};

}  // namespace frametools
