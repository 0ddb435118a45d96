/*
 * Intersects frame boxes, stores the kept pairs and numbers the clusters they form.
 * get_overlap_imgs cuts two boxes to their common rectangle and shifts it to each frame's own
 * origin; keep stores such a result for both orders of the pair. A frame needs open before join,
 * which passes on that frame's label.
 */
#include "background/seamlevel/seamlevel_overlap.h"

#include <algorithm>
#include <cstdio>

bool get_overlap_imgs(int verbose, float a_x0, float a_x1, float a_y0, float a_y1, float b_x0,
                      float b_x1, float b_y0, float b_y1, OverlapBox* box) {
  (void)verbose;
  const int x0 = static_cast<int>(std::max(a_x0, b_x0));
  const int x1 = static_cast<int>(std::min(a_x1, b_x1));
  const int y0 = static_cast<int>(std::max(a_y0, b_y0));
  const int y1 = static_cast<int>(std::min(a_y1, b_y1));
  // An overlap spans at least two columns and two rows.
  if (x1 <= x0 || y1 <= y0) return false;
  // A frame that starts at column 10, with an overlap from column 15, gets x0 = 5.
  const int ax = static_cast<int>(a_x0), ay = static_cast<int>(a_y0);
  const int bx = static_cast<int>(b_x0), by = static_cast<int>(b_y0);
  box->first = PixelBox{x0 - ax, x1 - ax, y0 - ay, y1 - ay};
  box->second = PixelBox{x0 - bx, x1 - bx, y0 - by, y1 - by};
  return true;
}

void OverlapTables::reset(std::size_t count) {
  n = count;
  flags.assign(count * count, 0);
  boxes.assign(count * count, OverlapBox{});
}

void OverlapTables::keep(std::size_t i, std::size_t j, const OverlapBox& b) {
  flags[i * n + j] = 1;
  flags[j * n + i] = 1;
  boxes[i * n + j] = b;
  boxes[j * n + i] = OverlapBox{b.second, b.first};
}

void ClusterLabels::open(int i) {
  int& label = labels_[static_cast<std::size_t>(i)];
  if (label == 0) label = ++count_;
}

void ClusterLabels::join(int i, int j) {
  const int li = labels_[static_cast<std::size_t>(i)];
  int& lj = labels_[static_cast<std::size_t>(j)];
  if (lj == 0) {
    lj = li;
    return;
  }
  if (lj == li) return;
  // Both labels are copied first because lj refers into labels_ and can change during the loop.
  // Joining 1 and 3 among labels 1, 2, 3, 4 leaves 1, 2, 1, 3.
  const int low = std::min(li, lj), high = std::max(li, lj);
  for (int& label : labels_) {
    if (label == high) {
      label = low;
    } else if (label > high) {
      --label;
    }
  }
  --count_;
}
