/*
 * Adds artificial particle hits and streaks to a pixel array and returns what was added. Hits are
 * placed by trial: a size, position, strength and shape are drawn, and a candidate too near an
 * earlier hit is dropped and drawn again. Pixels change after a candidate is accepted, so the
 * returned list accounts for every addition. Streaks use no random numbers and no spacing test.
 */
#include "synth/radiation_hits.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <utility>

#include "synth/seeded_random.h"

namespace skyweave::synth {

namespace {

// Row size - 1 holds the shares of a hit of that size, largest first and summing to 1. A fixed
// size must therefore not exceed 3.
const std::vector<std::vector<double>> kShares = {{1.0}, {0.7, 0.3}, {0.5, 0.3, 0.2}};

// The pixels of a hit of `size` from its peak (x, y): each next pixel a
// side neighbour of the one before, right or down.
std::vector<std::pair<long, long>> hit_shape(long x, long y, int size, SeededRandom& random) {
  // Each step raises x or y by one, so no pixel comes twice and a hit extends at most two pixels
  // from its peak.
  std::vector<std::pair<long, long>> shape = {{x, y}};
  for (int k = 1; k < size; ++k) {
    const auto [px, py] = shape.back();
    shape.emplace_back(random.uniform() < 0.5 ? std::make_pair(px + 1, py)
                                              : std::make_pair(px, py + 1));
  }
  return shape;
}

bool clear_of(const std::vector<RadiationHit>& hits, const std::vector<std::pair<long, long>>& shape,
              long separation) {
  for (const RadiationHit& h : hits) {
    for (const HitPixel& p : h.pixels) {
      for (const auto& [x, y] : shape) {
        // Too close means under the limit on both axes: with 3, an offset of (2, 2) is refused and
        // (3, 0) accepted.
        if (std::labs(p.ix - x) < separation && std::labs(p.iy - y) < separation) return false;
      }
    }
  }
  return true;
}

}  // namespace

std::vector<RadiationHit> add_radiation_hits(std::vector<double>& pixels, long nx, long ny,
                                             const RadiationHitSpec& spec) {
  SeededRandom random(spec.seed);
  std::vector<RadiationHit> hits;
  // The extra 2 leaves room for a 3-pixel hit growing right or down: with nx = 100 and margin 2
  // the peak lies in 2 to 95, and the hit ends at 97 at the latest.
  const long span_x = nx - 2 * spec.margin_px - 2;
  const long span_y = ny - 2 * spec.margin_px - 2;
  if (span_x < 1 || span_y < 1) throw std::runtime_error("frame too small for radiation hits");
  int attempts = 0;
  while (static_cast<int>(hits.size()) < spec.count) {
    // Rejected candidates count too, which ends the search on a crowded frame. Hits accepted
    // before the throw stay in the pixels.
    if (++attempts > 1000 * (spec.count + 1)) throw std::runtime_error("no room for the radiation hits");
    const int size = spec.fixed_size > 0 ? spec.fixed_size : 1 + static_cast<int>(random.uniform(0, 3));
    const long x = spec.margin_px + static_cast<long>(random.uniform(0, static_cast<double>(span_x)));
    const long y = spec.margin_px + static_cast<long>(random.uniform(0, static_cast<double>(span_y)));
    const double snr = random.uniform(spec.snr_min, spec.snr_max);
    const auto shape = hit_shape(x, y, size, random);
    if (!clear_of(hits, shape, spec.min_separation_px)) continue;
    const std::vector<double>& shares = kShares[static_cast<size_t>(size - 1)];
    RadiationHit hit;
    hit.peak_snr = snr;
    // The strength fixes the peak, and the energy follows from it: snr 10 at noise 2 is a peak of
    // 20, which for two pixels means 28.6 in all and 8.6 in the second.
    hit.energy = snr * spec.noise_sigma / shares[0];
    for (size_t k = 0; k < shape.size(); ++k) {
      const HitPixel p{shape[k].first, shape[k].second, hit.energy * shares[k]};
      pixels[static_cast<size_t>(p.iy * nx + p.ix)] += p.value;
      hit.pixels.push_back(p);
    }
    hits.push_back(hit);
  }
  return hits;
}

RadiationHit add_streak(std::vector<double>& pixels, long nx, long ny, double x0, double y0,
                        double length, double angle_deg, double value) {
  const double a = angle_deg * 3.14159265358979323846 / 180.0;
  RadiationHit streak;
  std::set<std::pair<long, long>> seen;
  // A fractional length is rounded up: 4.2 gives five points, the start included.
  const int steps = static_cast<int>(std::ceil(length));
  for (int k = 0; k < steps; ++k) {
    const long x = std::lround(x0 + k * std::cos(a));
    const long y = std::lround(y0 + k * std::sin(a));
    // Slanted steps can round to the same pixel: at 45 degrees from (0, 0), steps 1 and 2 both
    // give (1, 1). The set makes sure the value is added there once.
    if (x < 0 || y < 0 || x >= nx || y >= ny || !seen.insert({x, y}).second) continue;
    pixels[static_cast<size_t>(y * nx + x)] += value;
    streak.pixels.push_back(HitPixel{x, y, value});
    streak.energy += value;
  }
  return streak;
}

}  // namespace skyweave::synth
