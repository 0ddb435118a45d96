// The flood fill of a pixel group and the label map of the pixels taken.
//
// The fill appends the seed, then walks the group's list and takes every
// neighbour (by the neighbour rule) that lies inside the image, is not
// labelled yet and passes the tool's join test; a taken pixel is labelled
// before it is appended, so each pixel enters the list once and the fill
// is breadth-first. What a point records (its flux) is the tool's too.
//
// Labels are 32 bits wide: a group counter that numbers every group of an
// image never comes back to 0, the "not taken" value, as a 16-bit one does
// after 65,535 groups (a group filled under label 0 would take its own
// pixels again without end).
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "frametools/common/neighbor_rule.h"
#include "frametools/common/point_list.h"

namespace frametools {

class LabelMap {
 public:
  // nx * ny entries, all 0 (not taken).
  void Assign(int nx, int ny) {
    nx_ = nx;
    ny_ = ny;
    labels_.assign(static_cast<size_t>(nx) * static_cast<size_t>(ny), 0u);
  }
  // Every entry back to 0, once per pass over an image.
  void Clear() { std::fill(labels_.begin(), labels_.end(), 0u); }
  // The entries at `indices` back to 0: the whole clear of a map whose
  // labels were all set there.
  void Clear(const std::vector<int>& indices) {
    for (int i : indices) labels_[static_cast<size_t>(i)] = 0u;
  }
  int nx() const { return nx_; }
  int ny() const { return ny_; }
  uint32_t& operator[](size_t index) { return labels_[index]; }
  uint32_t operator[](size_t index) const { return labels_[index]; }
  bool Taken(size_t index) const { return labels_[index] != 0u; }

 private:
  int nx_ = 0;
  int ny_ = 0;
  std::vector<uint32_t> labels_;
};

// Grows the group of the seed (x, y) into `points` under `label` (not 0).
// The seed passes the join test and is not taken; the caller makes sure of
// both. joins(index) is the join test of a neighbour, flux(index) the value
// a point records. The walk ends on the last point; callers that walk the
// group again reset it first.
template <class Joins, class Flux>
void fill_group(PointList& points, LabelMap& labels, NeighborType type, int x, int y,
                uint32_t label, Joins joins, Flux flux) {
  const int nx = labels.nx();
  const int ny = labels.ny();
  const int seed = y * nx + x;
  points.Add(x, y, seed, flux(seed));
  labels[static_cast<size_t>(seed)] = label;
  const NeighborOffsets offsets = neighbor_offsets(type);
  if (offsets.begin == offsets.end) return;
  // The walk by position, from the seed on: appending may move the points.
  for (size_t k = points.points().size() - 1; k < points.points().size(); ++k) {
    points.PushPoint();
    const int cx = points.points()[k].x;
    const int cy = points.points()[k].y;
    for (const Offset* o = offsets.begin; o != offsets.end; ++o) {
      const int px = cx + o->dx;
      const int py = cy + o->dy;
      if (px < 0 || px >= nx || py < 0 || py >= ny) continue;
      const int index = py * nx + px;
      if (labels.Taken(static_cast<size_t>(index)) || !joins(index)) continue;
      labels[static_cast<size_t>(index)] = label;
      points.Add(px, py, index, flux(index));
    }
  }
}

}  // namespace frametools
