// A group's detection (its brightest pixel, or its middle point), its
// pixels for the complete table, and the two tables made of the nodes.
#include "frametools/hitflag/hitflag.h"
#include "pixcore/table_output.h"

namespace hitflag {

void node::CopyDetection(node& detections, const float* image) {
  int x = 0, y = 0, id = 0;
  float flux = 0.0f;
  FindBrightest(&x, &y, &id, &flux, image);
  detections.AddPoint(x, y, id, flux);
}

void node::CopyDetection(node& detections) {
  int x = 0, y = 0, id = 0;
  float flux = 0.0f;
  FindMiddle(&x, &y, &id, &flux);
  detections.AddPoint(x, y, id, flux);
}

// The first pixel in fill order with the largest image value above 0. A
// group without one (the image NaN or not positive there) is placed at its
// seed, its first pixel, with flux 0.
void node::FindBrightest(int* x, int* y, int* id, float* flux, const float* image) {
  const auto& points = points_.points();
  if (points.empty()) return;
  *x = points.front().x;
  *y = points.front().y;
  *id = points.front().id;
  float best = 0.0f;
  for (const frametools::GroupPoint& p : points) {
    if (image[p.id] > best) {
      *x = p.x;
      *y = p.y;
      *id = p.id;
      best = image[p.id];
    }
  }
  *flux = best;
}

// The point at position n/2 + 2 of the list (counted from 1), or the last
// point of a shorter list.
void node::FindMiddle(int* x, int* y, int* id, float* flux) {
  const auto& points = points_.points();
  if (points.empty()) return;
  size_t position = points.size() / 2 + 2;
  if (position > points.size()) position = points.size();
  const frametools::GroupPoint& p = points[position - 1];
  *x = p.x;
  *y = p.y;
  *id = p.id;
  *flux = p.flux;
}

void node::RecordCompleteTable(node& complete, int detection) {
  for (const frametools::GroupPoint& p : points_.points()) complete.AddPoint(p.x, p.y, detection, p.flux);
}

namespace {

// A row a point, in a table that has a file name; false for one without.
bool allocate_rows(pixcore::TableOutputList& table, size_t points) {
  if (table.filename == nullptr || !table.filename->have_value) return false;
  table.Allocate(static_cast<int>(points));
  return true;
}

}  // namespace

void node::CreateDetectionTable(pixcore::TableOutputList& table) {
  const auto& points = points_.points();
  if (!allocate_rows(table, points.size())) return;
  for (size_t i = 0; i < points.size(); ++i) {
    const int row = static_cast<int>(i);
    table.iset(row + 1, 0, row);
    table.fset(static_cast<float>(points[i].x + 1), 1, row);
    table.fset(static_cast<float>(points[i].y + 1), 2, row);
    table.fset(points[i].flux, 3, row);
  }
}

void node::CreateCompleteDetectionTable(pixcore::TableOutputList& table) {
  const auto& points = points_.points();
  if (!allocate_rows(table, points.size())) return;
  for (size_t i = 0; i < points.size(); ++i) {
    const int row = static_cast<int>(i);
    table.iset(row + 1, 0, row);
    table.iset(points[i].id, 1, row);
    table.iset(points[i].x + 1, 2, row);
    table.iset(points[i].y + 1, 3, row);
    table.iset(static_cast<int>(points[i].flux), 4, row);
  }
}

}  // namespace hitflag
