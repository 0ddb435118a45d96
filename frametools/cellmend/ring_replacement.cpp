// The ring scan about each bad pixel, in the order of the rings and of
// their segments, with a summed-area table of the pixels that may serve so
// that segments holding none are passed over in one look-up.
#include <algorithm>
#include <cmath>
#include <vector>

#include "frametools/cellmend/cellmend.h"
#include "pixcore/chains.h"

namespace cellmend {

namespace {

// Which pixels may serve (inside, off row 0 and column 0, not NaN, not
// bad), and the summed-area table of them.
class ServingPixels {
 public:
  explicit ServingPixels(const RingFrame& f)
      : nx_(f.nx),
        ny_(f.ny),
        serves_(static_cast<size_t>(f.nx) * f.ny, 0),
        table_(static_cast<size_t>(f.nx + 1) * (f.ny + 1), 0) {
    for (int y = 0; y < ny_; ++y) {
      int row = 0;
      for (int x = 0; x < nx_; ++x) {
        const size_t i = static_cast<size_t>(y) * nx_ + x;
        serves_[i] = x > 0 && y > 0 && !std::isnan(f.pixels[i]) && !f.bad[i];
        row += serves_[i];
        table_[at(x + 1, y + 1)] = table_[at(x + 1, y)] + row;
      }
    }
  }

  bool serves(size_t i) const { return serves_[i] != 0; }

  // Serving pixels in columns x0..x1 and rows y0..y1 (inclusive), clipped.
  int count(int x0, int x1, int y0, int y1) const {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, nx_ - 1);
    y1 = std::min(y1, ny_ - 1);
    if (x0 > x1 || y0 > y1) return 0;
    return table_[at(x1 + 1, y1 + 1)] - table_[at(x0, y1 + 1)] - table_[at(x1 + 1, y0)] +
           table_[at(x0, y0)];
  }

 private:
  size_t at(int x, int y) const { return static_cast<size_t>(y) * (nx_ + 1) + x; }

  int nx_, ny_;
  std::vector<unsigned char> serves_;
  std::vector<int> table_;
};

// Hands the serving pixels of one ring segment, from (x0, y0) in steps of
// (dx, dy), to the taker; false once the taker has all it needs.
template <class Taker>
bool take_segment(const RingFrame& f, const ServingPixels& s, int x0, int y0, int dx, int dy,
                  int length, Taker& taker) {
  const int x1 = x0 + dx * (length - 1), y1 = y0 + dy * (length - 1);
  if (length <= 0 || s.count(x0, x1, y0, y1) == 0) return true;
  for (int k = 0; k < length; ++k) {
    const int x = x0 + dx * k, y = y0 + dy * k;
    if (x < 0 || y < 0 || x >= f.nx || y >= f.ny) continue;
    const size_t i = static_cast<size_t>(y) * f.nx + x;
    if (s.serves(i) && !taker.take(f.pixels[i], static_cast<int>(i))) return false;
  }
  return true;
}

// Rings 1 .. last about (x, y), ended after the first whose end finds
// `need` pixels taken.
template <class Taker>
void scan_rings(const RingFrame& f, const ServingPixels& s, int x, int y, int last, int need,
                Taker& taker) {
  for (int r = 1; r <= last; ++r) {
    const bool more = take_segment(f, s, x - r, y - r, 0, 1, 2 * r + 1, taker) &&
                      take_segment(f, s, x + r, y - r, 0, 1, 2 * r + 1, taker) &&
                      take_segment(f, s, x - r + 1, y - r, 1, 0, 2 * r - 1, taker) &&
                      take_segment(f, s, x - r + 1, y + r, 1, 0, 2 * r - 1, taker);
    if (!more || taker.count >= need) return;
  }
}

struct MeanTaker {
  float sum = 0.0f;
  int count = 0;
  bool take(float v, int) {
    sum += v;
    ++count;
    return true;
  }
};

struct MedianTaker {
  pixcore::pixel_chain* chain;
  int count = 0;
  bool take(float v, int index) {
    chain->AddPixel(v, index);
    ++count;
    return true;
  }
};

struct NthTaker {
  int wanted;
  int count = 0;
  float value = 0.0f;
  bool take(float v, int) {
    if (++count == wanted) value = v;
    return count < wanted;
  }
};

// One bad pixel's replacement.
float replacement(const RingFrame& f, const ServingPixels& s, Mode mode, int n,
                  pixcore::pixel_chain& chain, int x, int y) {
  const float input = f.pixels[static_cast<size_t>(y) * f.nx + x];
  const int last = f.nx / 3 - 1;  // rings r < nx/3
  const int within = s.count(x - last, x + last, y - last, y + last);
  if (last < 1 || within == 0) return input;
  if (mode == Mode::kMean) {
    MeanTaker t;
    scan_rings(f, s, x, y, last, n, t);
    return t.count >= 1 ? t.sum / static_cast<float>(t.count) : input;
  }
  if (mode == Mode::kMedian) {
    MedianTaker t{&chain};
    scan_rings(f, s, x, y, last, n, t);
    float value = input;
    chain.Replace(&value);
    chain.Reset();
    return value;
  }
  NthTaker t{std::max(n, 1)};
  if (within < t.wanted) return input;
  scan_rings(f, s, x, y, last, t.wanted, t);
  return t.value;
}

}  // namespace

void replace_bad_pixels(const RingFrame& frame, Mode mode, int n, float* out) {
  const ServingPixels serving(frame);
  pixcore::pixel_chain chain(n);
  for (int y = 0; y < frame.ny; ++y) {
    for (int x = 0; x < frame.nx; ++x) {
      const size_t i = static_cast<size_t>(y) * frame.nx + x;
      out[i] = frame.bad[i] ? replacement(frame, serving, mode, n, chain, x, y) : frame.pixels[i];
    }
  }
}

}  // namespace cellmend
