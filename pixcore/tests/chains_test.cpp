// Rectangle chains and sorted pixel chains.
#include <gtest/gtest.h>

#include <vector>

#include "pixcore/chains.h"
#include "pixcore/tests/test_support.h"

namespace {

using pixcore::box;
using pixcore::pixel_chain;

// The image size is static in box and so shared by all tests. Clearing it before and after each
// one keeps a size set in one test from changing the clamping in another.
class PixcoreBox : public ::testing::Test {
 protected:
  void SetUp() override {
    box::ImageX = box::ImageY = 0;
    box::ImageSizeSet = 0;
  }
  void TearDown() override { SetUp(); }
};

// One-based pixel ranges become zero-based half-open intervals: 1 to 10 covers x in [0, 10) and 1
// to 5 covers y in [0, 5). Hence 9.99 is inside and 10.0 is not.
TEST_F(PixcoreBox, InsideIsHalfOpenFromOneBasedRanges) {
  box b(1, 10, 1, 5);
  struct Row {
    double x, y;
    int inside;
  };
  const Row rows[] = {{0.0, 0.0, 1}, {9.99, 4.99, 1}, {10.0, 2.0, 0}, {-0.01, 1.0, 0}, {3.0, 5.0, 0}};
  for (const Row& r : rows) EXPECT_EQ(b.inside(r.x, r.y), r.inside) << r.x << "," << r.y;
}

TEST_F(PixcoreBox, InsideAllClampsIntoTheImageAndSkipsTheHead) {
  // checkImageSize has three answers: -1 while no size is set, 1 for the same size and 0 for a
  // different one.
  EXPECT_EQ(box::checkImageSize(100, 50), -1);
  box::setImageSize(100, 50);
  EXPECT_EQ(box::checkImageSize(100, 50), 1);
  EXPECT_EQ(box::checkImageSize(100, 51), 0);
  box head;
  EXPECT_EQ(head.inside_all(5, 5), 0);  // no boxes after the head
  head.remove();                        // nothing to free
  head.add_box(1, 1, 1, 1);             // pixel (0, 0)
  head.add_box(99, 100, 45, 50);        // the top right corner
  struct Row {
    double x, y;
    int inside;
  };
  const Row rows[] = {
      {-3, -3, 1},       // clamped to (0, 0)
      {105, 49, 1},      // x clamped to 99 * 0.999 = 98.901
      {100, 100, 1},     // both clamped into the corner box
      {50, 25, 0},
      {0.5, 1.5, 0},
  };
  for (const Row& r : rows) EXPECT_EQ(head.inside_all(r.x, r.y), r.inside) << r.x << "," << r.y;
  box single;
  single.add_box(99, 100, 1, 50);  // x in [98, 100)
  box::setImageSize(100, 50);
  // The huge x is clamped to 98.901 and so falls inside [98, 100); without clamping it would miss
  // the box.
  EXPECT_EQ(single.inside_all(1e9, 10), 1);
  // add_box returns the box it appended, so initialize acts on the second box. Its one-based 2 is
  // stored as 1, which the next check reads.
  single.add_box(1, 1, 1, 1)->initialize(2, 2, 2, 2);
  EXPECT_EQ(single.next->next->x_lo, 1);
  head.remove();
  single.remove();
  EXPECT_EQ(head.next, nullptr);
}

class PixcoreChain : public pixcore_test::PixcoreTest {};

// Starts after the head, which is only an anchor and holds no pixel.
std::vector<std::pair<float, int>> nodes(const pixel_chain& c) {
  std::vector<std::pair<float, int>> out;
  for (const pixcore::pixel_node* n = c.head.next; n != nullptr; n = n->next) out.push_back({n->value, n->index});
  return out;
}

// Pixels arrive unsorted with a repeated value, so the two fives can be ordered only by their
// indexes, 0 and 2. The chain wants 3 pixels: two are not enough, four are.
TEST_F(PixcoreChain, AddPixelSortsByValueThenIndex) {
  pixel_chain c(3);
  c.AddPixel(5, 0);
  c.AddPixel(3, 1);
  EXPECT_EQ(c.GotEnough(), 0);
  c.AddPixel(5, 2);
  c.AddPixel(1, 3);
  EXPECT_EQ(c.GotEnough(), 1);
  const std::vector<std::pair<float, int>> expected = {{1, 3}, {3, 1}, {5, 0}, {5, 2}};
  EXPECT_EQ(nodes(c), expected);
  float v = 0;
  // Replace returns 0 when it delivers a value and 1 for the empty chain after Reset.
  EXPECT_EQ(c.Replace(&v), 0);
  EXPECT_EQ(v, 5.0f);  // position 4/2 = 2
  c.Reset();
  EXPECT_EQ(c.count, 0);
  EXPECT_EQ(c.Replace(&v), 1);
}

// ComputeBetterSigma overwrites sigma, so the first sigma is checked before it runs. Its expected
// value is a difference of two sorted values, divided by the steps between them and multiplied by
// the count: for four values, 3 / 3 * 4 = 4.
TEST_F(PixcoreChain, StatisticsTable) {
  struct Row {
    std::vector<float> values;
    float median, sigma, better_sigma;
  };
  const std::vector<Row> rows = {
      {{1, 2, 3, 4}, 2.5f, 8.0f, (4 - 1) / 3.0f * 4},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 5.5f, 7.0f, (7 - 4) / 3.0f * 10},
      {{3, 1, 2}, 2.0f, 6.0f, (3 - 1) / 2.0f * 3},
      {{1, 2, 3, 4, 5}, 3.0f, 10.0f, (4 - 2) / 2.0f * 5},
      {{1, 2, 3, 4, 5, 6, 7}, 4.0f, 4.0f, (6 - 2) / 4.0f * 7},  // k = 1: v[5] - v[1]
  };
  for (const Row& r : rows) {
    pixel_chain c(1);
    for (size_t i = 0; i < r.values.size(); ++i) c.AddPixel(r.values[i], static_cast<int>(i));
    c.ComputeMedian();
    c.ComputeSigma();
    EXPECT_FLOAT_EQ(c.median, r.median) << r.values.size();
    EXPECT_FLOAT_EQ(c.sigma, r.sigma) << r.values.size();
    c.ComputeBetterSigma();
    EXPECT_FLOAT_EQ(c.sigma, r.better_sigma) << r.values.size();
  }
  pixel_chain two(1);
  two.AddPixel(1, 0);
  two.AddPixel(9, 1);
  two.ComputeMedian();
  two.ComputeSigma();
  EXPECT_EQ(two.median, 0.0f);  // two nodes or fewer: nothing computed
  EXPECT_EQ(two.sigma, 0.0f);
}

TEST_F(PixcoreChain, MarkingOperations) {
  pixel_chain c(1);
  const float values[] = {1, 1, 1, 10};
  for (int i = 0; i < 4; ++i) c.AddPixel(values[i], i);
  c.ComputeMedian();
  EXPECT_EQ(c.median, 1.0f);
  int stack[] = {5, 5, 5, 5};
  // The node's index selects the array entry. Only the pixel of value 10 is an outlier, and its
  // entry changes sign but keeps its size.
  c.MarkStackOutliers(stack, 2.0f);
  EXPECT_EQ(std::vector<int>(stack, stack + 4), (std::vector<int>{5, 5, 5, -5}));
  int chi[] = {0, 0, 0, 0};
  c.MarkChiOutliers(chi, 2.0f);
  EXPECT_EQ(std::vector<int>(chi, chi + 4), (std::vector<int>{0, 0, 0, 2}));
  // Setting both by hand fixes the limits at median plus or minus factor times sigma, here 2 - 0.5
  // and 2 + 0.5.
  c.sigma = 1.0f;
  c.median = 2.0f;
  int marks[] = {0, 0, 0, 0};
  c.MarkOutliers(marks, 0.5f);  // outside [1.5, 2.5]: all
  EXPECT_EQ(std::vector<int>(marks, marks + 4), (std::vector<int>{1, 1, 1, 1}));
  // The marks from the call before remain, which shows that pixels within the limits are left
  // alone and not reset to 0.
  c.MarkOutliers(marks, 8.5f);  // outside [-6.5, 10.5]: none
  EXPECT_EQ(std::vector<int>(marks, marks + 4), (std::vector<int>{1, 1, 1, 1}));
}

}  // namespace
