/*
 * Tests points against a chain of rectangles, and sorts one pixel's values across images to derive
 * a median, a spread and outlier marks. Both chains hang heap nodes from a head that holds no
 * entry of its own. The image size is static, so one setting serves all box chains and must
 * precede inside_all. For pixels the order is add, compute, then mark: the marking methods read
 * the stored median and sigma, which Reset leaves unchanged.
 */
#include "pixcore/chains.h"

#include <vector>

namespace pixcore {

int box::ImageX = 0;
int box::ImageY = 0;
int box::ImageSizeSet = 0;

box::box(int x1, int x2, int y1, int y2) { initialize(x1, x2, y1, y2); }

void box::initialize(int x1, int x2, int y1, int y2) {
  // Lowering only the start turns 1-based inclusive 3..5 into half-open [2, 5), which covers
  // 0-based pixels 2, 3 and 4.
  x_lo = x1 - 1;
  x_hi = x2;
  y_lo = y1 - 1;
  y_hi = y2;
  next = nullptr;
}

box* box::add_box(int x1, int x2, int y1, int y2) {
  box* last = this;
  while (last->next != nullptr) last = last->next;
  last->next = new box(x1, x2, y1, y2);
  return last->next;
}

int box::inside(double x, double y) const {
  return (x_lo <= x && x < x_hi && y_lo <= y && y < y_hi) ? 1 : 0;
}

namespace {

double clamp_into(double v, int size) {
  if (v < 0) return 0;
  // With size 100, 99.5 becomes 98.901, while exactly 99 is kept.
  if (v > size - 1) return (size - 1) * 0.999;
  return v;
}

}  // namespace

int box::inside_all(double x, double y) const {
  x = clamp_into(x, ImageX);
  y = clamp_into(y, ImageY);
  for (const box* b = next; b != nullptr; b = b->next) {
    if (b->inside(x, y)) return 1;
  }
  return 0;
}

void box::remove() {
  box* b = next;
  while (b != nullptr) {
    // The link must be read before delete frees the node that holds it.
    box* after = b->next;
    delete b;
    b = after;
  }
  next = nullptr;
}

void box::setImageSize(int nx, int ny) {
  ImageX = nx;
  ImageY = ny;
  ImageSizeSet = 1;
}

int box::checkImageSize(int nx, int ny) {
  if (!ImageSizeSet) return -1;
  return (nx == ImageX && ny == ImageY) ? 1 : 0;
}

bool pixel_node::operator>(const pixel_node& other) const {
  if (value > other.value) return true;
  if (other.value > value) return false;
  // Equality counts as greater, so AddPixel puts a repeated value and index after the earlier one.
  return index >= other.index;
}

pixel_chain::pixel_chain(int n) : object(), needed(n) {}

pixel_chain::~pixel_chain() { Reset(); }

void pixel_chain::AddPixel(float value, int index) {
  pixel_node* node = new pixel_node(value, index);
  // Starting at the head lets a new smallest value be linked like any other, without a special
  // case.
  pixel_node* prev = &head;
  while (prev->next != nullptr && *node > *prev->next) prev = prev->next;
  node->next = prev->next;
  prev->next = node;
  ++count;
}

int pixel_chain::GotEnough() const { return count >= needed ? 1 : 0; }

int pixel_chain::Replace(float* value) const {
  if (count == 0 || head.next == nullptr) return 1;
  const pixel_node* node = head.next;
  for (int k = 0; k < count / 2 && node->next != nullptr; ++k) node = node->next;
  if (value != nullptr) *value = node->value;
  return 0;
}

void pixel_chain::Reset() {
  pixel_node* node = head.next;
  while (node != nullptr) {
    pixel_node* after = node->next;
    delete node;
    node = after;
  }
  head.next = nullptr;
  count = 0;
}

void pixel_chain::Values(float* out) const {
  int k = 0;
  for (const pixel_node* node = head.next; node != nullptr && k < count; node = node->next) out[k++] = node->value;
}

void pixel_chain::ComputeMedian() {
  if (count <= 2) return;
  std::vector<float> v(count);
  Values(v.data());
  const int n = count;
  // Four values average v[1] and v[2]; five take v[2].
  median = n % 2 == 1 ? v[n / 2] : static_cast<float>((v[n / 2 - 1] + v[n / 2]) * 0.5);
}

void pixel_chain::ComputeSigma() {
  if (count <= 2) return;
  std::vector<float> v(count);
  Values(v.data());
  const int n = count;
  if (n <= 6) {
    // Few values: the gap between the median's neighbours, scaled by n; for n = 5, (v[3] - v[1]) *
    // 5.
    sigma = (v[n / 2 + 1] - v[n / 2 - 1]) * n;
  } else {
    // Drops about a sixth at each end: n = 20 gives k = 3, so sigma is v[16] - v[3].
    const int k = static_cast<int>(0.165 * n);
    sigma = v[n - k - 1] - v[k];
  }
}

void pixel_chain::ComputeBetterSigma() {
  if (count <= 2) return;
  std::vector<float> v(count);
  Values(v.data());
  const int n = count;
  int lo = 0, c = 2;
  if (n == 3) lo = 0, c = 2;
  else if (n == 4) lo = 0, c = 3;
  else if (n == 5) lo = 1, c = 2;
  else lo = n / 2 - 2, c = n % 2 == 1 ? 4 : 3;
  // Mean gap over c central steps, times n; for n = 7, (v[5] - v[1]) / 4 * 7.
  sigma = (v[lo + c] - v[lo]) / c * n;
}

void pixel_chain::MarkOutliers(int* flags, float t) {
  if (count <= 2 || flags == nullptr) return;
  const float high = median + t * sigma;
  const float low = median - t * sigma;
  for (const pixel_node* node = head.next; node != nullptr; node = node->next) {
    if (node->value > high || node->value < low) flags[node->index] += 1;
  }
}

void pixel_chain::MarkChiOutliers(int* flags, float t) {
  if (count <= 2 || flags == nullptr) return;
  const float limit = t * median;
  for (const pixel_node* node = head.next; node != nullptr; node = node->next) {
    if (node->value > limit) flags[node->index] += 2;
  }
}

void pixel_chain::MarkStackOutliers(int* flags, float t) {
  if (count <= 2 || flags == nullptr) return;
  const float limit = t * median;
  for (const pixel_node* node = head.next; node != nullptr; node = node->next) {
    // Negation keeps earlier marks readable (3 becomes -3) but leaves 0 unchanged, and a second
    // call restores the sign. Additive marks belong before it, since adding 1 to -3 gives -2.
    if (node->value > limit) flags[node->index] = -flags[node->index];
  }
}

}  // namespace pixcore
