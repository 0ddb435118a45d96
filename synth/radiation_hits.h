// Radiation hits for tests and benchmarks: seeded hits of 1 to 3 pixels
// and straight streaks, added to a frame's pixels (after its noise), with
// the truth list of what was added where.
//
// Pixels are 0-based (ix, iy), element iy * nx + ix. A hit of n pixels has
// its energy split 1, 0.7 / 0.3 or 0.5 / 0.3 / 0.2 over pixels that touch
// by their sides; its first pixel holds the largest share, which is the
// peak: peak = peak_snr x noise sigma, energy = peak / share.
#pragma once

#include <cstdint>
#include <vector>

namespace skyweave::synth {

struct HitPixel {
  long ix = 0;
  long iy = 0;
  double value = 0.0;  // what was added to the pixel
};

struct RadiationHit {
  std::vector<HitPixel> pixels;  // the peak first
  double energy = 0.0;           // sum of the added values
  double peak_snr = 0.0;         // the peak over the noise sigma (0 for streaks)
};

struct RadiationHitSpec {
  int count = 0;
  std::uint64_t seed = 1;
  double snr_min = 6.0, snr_max = 40.0;  // peak signal-to-noise, uniform
  double noise_sigma = 1.0;
  long margin_px = 2;  // hits kept this far inside the edges
  // Hits of 1, 2 and 3 pixels are equally likely unless a size is fixed.
  int fixed_size = 0;
  // No two hits closer than this (Chebyshev distance between any of their
  // pixels), so each hit stays a group of its own.
  long min_separation_px = 3;
};

// Adds `spec.count` hits to `pixels` (nx * ny values) and returns them.
// Throws std::runtime_error when the frame has no room for them.
std::vector<RadiationHit> add_radiation_hits(std::vector<double>& pixels, long nx, long ny,
                                             const RadiationHitSpec& spec);

// A straight streak from (x0, y0) (0-based pixel centres) of `length`
// pixels at `angle_deg` from the x axis: `value` added at each pixel that
// the line's unit steps reach (each once). Pixels off the frame are left out.
RadiationHit add_streak(std::vector<double>& pixels, long nx, long ny, double x0, double y0,
                        double length, double angle_deg, double value);

}  // namespace skyweave::synth
