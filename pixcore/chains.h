// Two small linked structures: chains of pixel rectangles on a detector
// (`box`), and a sorted chain of the values of one pixel across a stack of
// images (`pixel_chain`) with its median, a robust spread and outlier marks.
#pragma once

#include "pixcore/object.h"

namespace pixcore {

// One rectangle of a chain, half-open in the library's 0-based pixel
// coordinates (pixel k covers [k, k+1)): (x, y) is inside when
// x_lo <= x < x_hi and y_lo <= y < y_hi. A chain is a head box (whose
// rectangle is never used) followed by the boxes added to it.
class box {
 public:
  int x_lo = 0, x_hi = 0, y_lo = 0, y_hi = 0;
  box* next = nullptr;

  // The image size shared by all chains, and whether it was set.
  static int ImageX;
  static int ImageY;
  static int ImageSizeSet;

  box() = default;
  // From 1-based inclusive pixel ranges x1..x2, y1..y2.
  box(int x1, int x2, int y1, int y2);
  box(const box&) = delete;
  box& operator=(const box&) = delete;
  ~box() = default;  // the chain is freed by remove()

  void initialize(int x1, int x2, int y1, int y2);
  // Appends a box of the 1-based inclusive ranges at the end of the chain
  // that starts here; returns it.
  box* add_box(int x1, int x2, int y1, int y2);
  int inside(double x, double y) const;
  // Clamps the point into the image (below 0: 0; above size - 1:
  // (size - 1) * 0.999) and tests the boxes after this one: 1 at the first
  // that holds it, else 0.
  int inside_all(double x, double y) const;
  // Frees every box after this one.
  void remove();

  static void setImageSize(int nx, int ny);
  // -1 while no size is set; 1 when both equal the stored size; else 0.
  static int checkImageSize(int nx, int ny);
};

class pixel_node {
 public:
  float value = 0.0f;
  int index = 0;  // the caller's number for the value (its place in the stack)
  pixel_node* next = nullptr;

  pixel_node() = default;
  pixel_node(float v, int i) : value(v), index(i) {}
  virtual ~pixel_node() = default;

  // Greater by value; when neither value is greater (equal, or a NaN), the
  // node with the larger or equal index is the greater.
  bool operator>(const pixel_node& other) const;
};

class pixel_chain : public object {
 public:
  int count = 0;
  float sigma = 0.0f;
  float median = 0.0f;
  int needed;
  pixel_node head;  // head.next is the smallest node

  explicit pixel_chain(int needed);
  pixel_chain(const pixel_chain&) = delete;
  pixel_chain& operator=(const pixel_chain&) = delete;
  ~pixel_chain() override;

  // Inserts (value, index) at its sorted place: ascending by value, equal
  // values ascending by index (a new node after equal ones).
  void AddPixel(float value, int index);
  int GotEnough() const;
  // The value at 0-based position count/2 (the upper middle): 0; 1 when empty.
  int Replace(float* value) const;
  void Reset();

  // The statistics and marks do nothing for two nodes or fewer.
  void ComputeMedian();
  void ComputeSigma();
  void ComputeBetterSigma();
  // flags[index] += 1 outside median -/+ t*sigma.
  void MarkOutliers(int* flags, float t);
  // flags[index] += 2 above t*median.
  void MarkChiOutliers(int* flags, float t);
  // flags[index] negated above t*median.
  void MarkStackOutliers(int* flags, float t);

 private:
  // The values in chain order (ascending).
  void Values(float* out) const;
};

}  // namespace pixcore
