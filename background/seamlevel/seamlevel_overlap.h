// Overlaps of regridded frames on the GRF and the clusters of frames that
// overlaps connect: the box intersection, the storage of the kept pairs
// (dense N x N tables or a pair list) and the labelling with merges.
#pragma once

#include <cstddef>
#include <vector>

// A rectangle of pixels, 0-based and inclusive.
struct PixelBox {
  int x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
  long long pixels() const { return static_cast<long long>(width()) * height(); }
};

// One overlap: the same GRF rectangle in the pixels of each frame.
struct OverlapBox {
  PixelBox first, second;
};

// get_overlap_imgs: the overlap of two GRF boxes (first column, last
// column, first row, last row; inclusive), returned in each frame's own
// pixels. False when the boxes do not overlap in at least two columns and
// two rows.
bool get_overlap_imgs(int verbose, float a_x0, float a_x1, float a_y0, float a_y1, float b_x0,
                      float b_x1, float b_y0, float b_y1, OverlapBox* box);

// Dense storage: flag and box of every ordered pair, [i][j] at i * n + j;
// the box at [i][j] is seen from i first. 34 bytes a pair.
struct OverlapTables {
  std::size_t n = 0;
  std::vector<short> flags;
  std::vector<OverlapBox> boxes;

  void reset(std::size_t count);
  bool overlaps(std::size_t i, std::size_t j) const { return flags[i * n + j] != 0; }
  const OverlapBox& box(std::size_t i, std::size_t j) const { return boxes[i * n + j]; }
  void keep(std::size_t i, std::size_t j, const OverlapBox& box);
};

// Sparse storage: one kept pair, i < j, with its box seen from i first.
struct PairBox {
  int i = 0, j = 0;
  OverlapBox box;
};

// The cluster labels of the pair search: 0 for a frame of no kept pair,
// else 1..K in the order the clusters were first seen, less merged ones.
class ClusterLabels {
 public:
  explicit ClusterLabels(int count) : labels_(static_cast<std::size_t>(count), 0) {}
  // open: i's first kept pair of the pass; a frame without a label opens
  // a new cluster.
  void open(int i);
  // join: j joins i's cluster; two clusters merge into the smaller label,
  // and the labels above the vanished one move down by one.
  void join(int i, int j);
  int count() const { return count_; }
  const std::vector<int>& labels() const { return labels_; }

 private:
  std::vector<int> labels_;
  int count_ = 0;
};
