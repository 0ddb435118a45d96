// The noise figures of the PRFs: noise pixels and noise box sizes, computed
// for every PRF together on first need and kept.
#include <cmath>
#include <cstdio>

#include "pixcore/list_element.h"
#include "pixcore/output_list.h"
#include "pixcore/status.h"
#include "starfit/common/prf_table.h"

namespace starfit {

namespace {

char const* kNoisePixelsDescriptor[] = {"NoisePixels", "", "SFTNP000"};

// The first step j = 0, step, 2*step, ... <= last at which the sample
// `stride` * j away from the centre c (in direction `sign`) is at most a
// tenth of the peak, in detector pixels (j / step); last / step when none
// is. A sample outside the array counts as 0.
int tenth_of_peak_distance(const std::vector<double>& samples, long c, int sign, long stride,
                           int last, int step) {
  const float peak = static_cast<float>(samples[static_cast<size_t>(c)]);
  const float tenth = 0.1f * peak;
  const long n = static_cast<long>(samples.size());
  for (int j = 0; j <= last; j += step) {
    const long i = c + sign * stride * j;
    const double sample = i >= 0 && i < n ? samples[static_cast<size_t>(i)] : 0.0;
    if (static_cast<double>(tenth) >= sample) return j / step;
  }
  return last / step;
}

}  // namespace

void PRF_ARRAY::computeNoisePixels() {
  const size_t centre = static_cast<size_t>(sx_) * sy_ / 2;
  for (int k = 0; k < count_; ++k) {
    const std::vector<double>& samples = arrays[k];
    if (samples.empty()) continue;
    float squares = 0.0f;
    for (int y = (sy_ / 2) % ry_; y < sy_; y += ry_) {
      for (int x = (sx_ / 2) % rx_; x < sx_; x += rx_) {
        const float v = static_cast<float>(samples[static_cast<size_t>(y) * sx_ + x]);
        squares += v * v;
      }
    }
    noise_pixels[k] = 1.0 / samples[centre];
    std::printf("Noise Pixels # %d = %f or %f\n", k, 1.0 / std::sqrt(static_cast<double>(squares)),
                noise_pixels[k]);
  }
  if (count_ <= 0) return;
  pixcore::ListElement<double> cell(kNoisePixelsDescriptor);
  cell.set_value(noise_pixels[0]);
  Stat.list.Add(&cell, pixcore::kTypeDouble);
}

void PRF_ARRAY::computeNoiseBoxX() {
  const long centre = static_cast<long>(sx_) * sy_ / 2;
  const int half = sx_ / 2;
  const int last = half - half % rx_;
  for (int k = 0; k < count_; ++k) {
    if (arrays[k].empty()) continue;
    const int left = tenth_of_peak_distance(arrays[k], centre, -1, 1, last, rx_);
    const int right = tenth_of_peak_distance(arrays[k], centre, +1, 1, last, rx_);
    noise_box_x[k] = left + right + 1;
  }
}

void PRF_ARRAY::computeNoiseBoxY() {
  const long centre = static_cast<long>(sx_) * sy_ / 2;
  const int half = sy_ / 2;
  const int last = half - half % ry_;
  for (int k = 0; k < count_; ++k) {
    if (arrays[k].empty()) continue;
    const int below = tenth_of_peak_distance(arrays[k], centre, -1, sx_, last, ry_);
    const int above = tenth_of_peak_distance(arrays[k], centre, +1, sx_, last, ry_);
    noise_box_y[k] = below + above + 1;
  }
}

}  // namespace starfit
