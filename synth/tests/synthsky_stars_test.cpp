// synthsky's sky stars: the least separation between stars, alone and
// together with the frame-edge clearance, and the star count reached.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "synth/synthsky.h"

namespace {

// The smallest great-circle distance between two of the stars, in pixels.
double closest_pair_px(const std::vector<SynthStar>& stars, double pixel_arcsec) {
  const double deg = M_PI / 180.0;
  double closest = std::numeric_limits<double>::infinity();
  for (size_t i = 0; i < stars.size(); ++i) {
    for (size_t j = i + 1; j < stars.size(); ++j) {
      const double sd = std::sin(0.5 * (stars[j].dec - stars[i].dec) * deg);
      const double sr = std::sin(0.5 * (stars[j].ra - stars[i].ra) * deg);
      const double h =
          sd * sd + std::cos(stars[i].dec * deg) * std::cos(stars[j].dec * deg) * sr * sr;
      closest = std::min(closest, 2.0 * std::asin(std::sqrt(h)) / deg * 3600.0 / pixel_arcsec);
    }
  }
  return closest;
}

// The demo's field: three times the default star count, 12 px apart.
TEST(SynthskyStars, SeparationKeepsEveryPairApartAndReachesTheCount) {
  SynthSpec spec;
  spec.stars = 450;
  const double unseparated = closest_pair_px(synth_sky_stars(spec), spec.pixel_arcsec);
  EXPECT_LT(unseparated, 12.0) << "the unseparated field shows no close pair to keep apart";

  spec.star_separation_px = 12.0;
  const std::vector<SynthStar> stars = synth_sky_stars(spec);
  EXPECT_EQ(stars.size(), 450u);
  EXPECT_GE(closest_pair_px(stars, spec.pixel_arcsec), 12.0);
}

// With a clearance, the larger of the separation and twice the clearance
// holds between stars.
TEST(SynthskyStars, WithAClearanceTheLargerDistanceHolds) {
  struct Case {
    double clearance, separation, least;
  };
  const Case cases[] = {{3.0, 12.0, 12.0}, {8.0, 12.0, 16.0}, {8.0, 0.0, 16.0}};
  for (const Case& c : cases) {
    SynthSpec spec;
    spec.stars = 80;
    spec.star_clearance_px = c.clearance;
    spec.star_separation_px = c.separation;
    const std::vector<SynthStar> stars = synth_sky_stars(spec);
    EXPECT_EQ(stars.size(), 80u) << "clearance " << c.clearance;
    EXPECT_GE(closest_pair_px(stars, spec.pixel_arcsec), c.least) << "clearance " << c.clearance;
  }
}

}  // namespace
