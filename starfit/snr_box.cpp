/*
 * Sums the squared noise and averages the coverage in a pixel box around a source, and holds the
 * formulas that turn such figures into a noise and a ratio. A position must pass placeable before
 * nearest_pixel or box_half_width, since both cast it to int. The two box sums derive the box's
 * first pixel in the same way, which lets tiles_box_sum revisit exactly the pixels that
 * plane_box_sum saw.
 */
#include "starfit/snr_box.h"

#include <cmath>
#include <cstdlib>

#include "starfit/point_source_table.h"

namespace starfit {

// NaN compares unequal to 0, so without the isnan test it would count as valid and spoil the sum.
bool valid_noise(float value) { return !std::isnan(value) && value != 0.0f; }

bool valid_coverage(float value) { return !std::isnan(value) && value > 0.0f; }

bool placeable(float x, float y) {
  // The limit lies well inside a 32-bit int, so the casts below cannot overflow.
  constexpr float kLimit = 1073741824.0f;  // 2^30
  return std::fabs(x) < kLimit && std::fabs(y) < kLimit;  // false for NaN too
}

int nearest_pixel(float position) {
  const int truncated = static_cast<int>(position);
  // For example 4.5 gives 4, 4.6 gives 5 and -4.6 gives -5.
  if (std::fabs(static_cast<double>(position) - truncated) <= 0.5) return truncated;
  return position >= 0.0f ? truncated + 1 : truncated - 1;
}

int box_half_width(int width, float position) {
  const int truncated = static_cast<int>(position);
  int half = width / 2;
  // Keeps an even box on the same pixels on both sides of a half. With width 4, position 4.3 has
  // nearest pixel 4 and half 1, position 4.7 has nearest pixel 5 and half 2, and both boxes cover
  // 3 to 6.
  if (width % 2 == 0 && static_cast<double>(position) - truncated <= 0.5) --half;
  return half;
}

namespace {

// Coverage values summed over the box pixels inside the plane.
struct CoverageSum {
  double sum = 0.0;
  int count = 0;
  void Add(float value) {
    if (!valid_coverage(value)) return;
    sum += value;
    ++count;
  }
  // Only positive values are summed, so the mean can be a divisor, and the fallback of 1 leaves
  // the noise formulas unscaled.
  double Mean() const { return count > 0 ? sum / count : 1.0; }
};

// The value of GRF pixel (gx, gy) in the first tile that holds a valid
// one; false when none does.
bool first_valid(const std::vector<NoisePlane>& tiles, long gx, long gy, float* value) {
  for (const NoisePlane& t : tiles) {
    const long u = gx - t.offset_x;
    const long v = gy - t.offset_y;
    if (u < 0 || v < 0 || u >= t.nx || v >= t.ny) continue;
    const float candidate = t.Noise(static_cast<int>(u), static_cast<int>(v));
    // A tile that covers the pixel but holds NaN or 0 there does not end the search.
    if (!valid_noise(candidate)) continue;
    *value = candidate;
    return true;
  }
  return false;
}

}  // namespace

BoxSum plane_box_sum(const NoisePlane& plane, int u, int v, float x, float y, int width,
                     int height) {
  BoxSum box;
  CoverageSum coverage;
  const int u0 = u - box_half_width(width, x);
  const int v0 = v - box_half_width(height, y);
  for (int row = v0; row < v0 + height; ++row) {
    for (int column = u0; column < u0 + width; ++column) {
      if (!plane.Holds(column, row)) continue;
      // Formed only after Holds, as a negative row would wrap in the cast. Coverage shares this
      // index, so when present it must be as large as the noise.
      const size_t at = static_cast<size_t>(row) * plane.nx + column;
      const float value = plane.noise[at];
      if (valid_noise(value)) {
        ++box.n;
        box.squares += value * value;
      }
      // Coverage is gathered even where the noise is invalid, so the two counts can differ.
      if (!plane.coverage.empty()) coverage.Add(plane.coverage[at]);
    }
  }
  box.coverage = coverage.Mean();
  return box;
}

BoxSum tiles_box_sum(const std::vector<NoisePlane>& tiles, int holder, int u, int v, float x,
                     float y, int width, int height) {
  const NoisePlane& own = tiles[holder];
  BoxSum box = plane_box_sum(own, u, v, x, y, width, height);
  if (box.n == width * height) return box;
  const int u0 = u - box_half_width(width, x);
  const int v0 = v - box_half_width(height, y);
  for (int row = v0; row < v0 + height; ++row) {
    for (int column = u0; column < u0 + width; ++column) {
      // Skips what plane_box_sum has already counted; without this test those pixels would be
      // added twice.
      if (own.Holds(column, row) && valid_noise(own.Noise(column, row))) continue;
      float value = 0.0f;
      // Own offsets turn the column into a GRF one: column 50 of a tile at offset 100 is 150,
      // which a tile at offset 140 holds in its column 10.
      if (!first_valid(tiles, static_cast<long>(column) + own.offset_x,
                       static_cast<long>(row) + own.offset_y, &value)) {
        continue;
      }
      ++box.n;
      box.squares += value * value;
    }
  }
  // The coverage is still the holder's mean; pixels borrowed from other tiles add nothing to it.
  return box;
}

float budget_noise(const NoiseModel& m, int pixels, float flux, double coverage) {
  const double g = m.gain;
  // With 9 pixels, background 2, read noise 4, gain 4, coverage 1 and flux 90 at conversion 1, the
  // budget is 18 + 36 + 90 = 144, and the noise is sqrt(144 / 4) = 6.
  const double budget = pixels * std::fabs(m.background) + pixels * m.read_noise * m.read_noise / g +
                        flux / m.conversion;
  return static_cast<float>(std::sqrt(budget / (g * coverage)));
}

float photon_noise(const NoiseModel& m, double variance, float flux, double coverage) {
  // Coverage and gain scale only the source term, not the variance.
  return static_cast<float>(std::sqrt(variance + flux / m.conversion / (coverage * m.gain)));
}

float signal_to_noise(const NoiseModel& m, float flux, float noise) {
  // The negated comparisons also catch NaN, such as the root of a negative sum.
  if (!(noise > 0.0f) || !(flux > 0.0f)) return MyTableOutputList::kBadValue;
  return static_cast<float>(flux / m.conversion / noise);
}

}  // namespace starfit
