// A search that stalls: an isolated bright star on 8 dithered SIP frames, a
// Gaussian PRF of FWHM 2.5 px sampled at 10 phases per pixel, started a third
// of a pixel off the truth. The simplex is the documented one: vertices
// dithered by at most 0.1 px from the start (the generator reseeded for every
// detection, so the same dither every time), reflections through the
// centroid of all vertices, the worst one included, contractions in steps of
// SimplexDelta and the shrink of the worst vertex past the best. From this
// start its contractions shrink it faster than it descends: the vertices
// close in on a point 0.17 px short of the truth while their values still
// fall, the relative spread drops below MinimizeFtol with the reduced
// chi-square above 3, and the first phase ends with status -1. The same
// data started at the truth, or 0.05 to 0.2 px off it, converge, and so
// does this start from a starting simplex of twice the width.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"

namespace {

using namespace starfit;
using starfit_test::FitResult;
using starfit_test::SceneSpec;
using starfit_test::TrueSource;

constexpr int kPrfSamples = 121;
constexpr int kPrfFactor = 10;
const TrueSource kTruth{32.3067, 32.0556, 1.0};
const TwoDPoint kStalledStart{32.0130, 32.1166};  // 0.31 px off
// Noise draws with which the start above stalls.
const unsigned kStallingSeeds[] = {7, 8, 10};

bool converged(const FitResult& r) { return r.status == 1 || r.status == 2; }

class StalledSearch : public starfit_test::HarnessTest {
 protected:
  // The scene and engine, and the star's flux at signal-to-noise 270.
  void set_up_star(std::vector<std::string> items) {
    SceneSpec spec;
    spec.depth = 8;
    spec.sip_order = 2;
    set_up(std::move(items), {}, spec, 7, {}, [] {
      return std::make_unique<starfit_test::MemoryPrf>(
          kPrfSamples, kPrfSamples, kPrfFactor, kPrfFactor,
          starfit_test::gaussian_prf(kPrfSamples, kPrfFactor, 2.5));
    });
    truth = kTruth;
    truth.flux = flux_for(270, truth);
  }
  // A start `offset` px from the truth towards the stalled start.
  TwoDPoint start_at(double offset) const {
    const double dx = kStalledStart.x - truth.x, dy = kStalledStart.y - truth.y;
    const double d = std::hypot(dx, dy);
    return {truth.x + dx * offset / d, truth.y + dy * offset / d};
  }

  TrueSource truth{};
};

TEST_F(StalledSearch, AThirdOfAPixelOffStallsWhereNearerStartsConverge) {
  set_up_star({"Max_Number_PS = 1"});
  for (unsigned seed : kStallingSeeds) {
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    const FitResult stalled = run({truth}, {kStalledStart}, 1.0, seed);
    EXPECT_EQ(stalled.status, -1);
    EXPECT_GT(stalled.reduced_chi2, 3.0);
    EXPECT_LT(stalled.evaluations, 200);
    const FitResult at_truth = run({truth}, {{truth.x, truth.y}}, 1.0, seed);
    EXPECT_TRUE(converged(at_truth)) << at_truth.status;
    EXPECT_LT(at_truth.reduced_chi2, 1.2);
    for (double offset : {0.05, 0.1, 0.2}) {
      const FitResult nearer = run({truth}, {start_at(offset)}, 1.0, seed);
      EXPECT_TRUE(converged(nearer)) << offset << " px off: status " << nearer.status;
      EXPECT_LT(nearer.reduced_chi2, 1.2) << offset << " px off";
    }
  }
}

// A starting simplex twice as wide takes the same data from the same start
// to the truth.
TEST_F(StalledSearch, AWiderStartingSimplexConverges) {
  set_up_star({"Max_Number_PS = 1"});
  DITHER_PIXEL_FRACTION = 0.2;
  for (unsigned seed : kStallingSeeds) {
    const FitResult r = run({truth}, {kStalledStart}, 1.0, seed);
    EXPECT_TRUE(converged(r)) << "noise seed " << seed << ": status " << r.status;
    EXPECT_LT(r.reduced_chi2, 1.2) << "noise seed " << seed;
  }
  DITHER_PIXEL_FRACTION = kDefaultDitherPixelFraction;
}

// With the default Max_Number_PS the stalled first pass is followed by a
// split: two sources share the star's flux, neither holding most of it.
TEST_F(StalledSearch, TheStalledStarIsSplitInTwoByDefault) {
  set_up_star({});
  for (unsigned seed : {7u, 8u}) {
    SCOPED_TRACE("noise seed " + std::to_string(seed));
    PointSource* head = nullptr;
    const FitResult r = run({truth}, {kStalledStart}, 1.0, seed, &head);
    ASSERT_EQ(r.n_ps, 2);
    const double total = head->flux + head->next->flux;
    EXPECT_NEAR(total, truth.flux, 0.02 * truth.flux);
    EXPECT_LT(std::fmax(head->flux, head->next->flux), 0.8 * truth.flux);
    head->DeleteAll();
    const FitResult at_truth = run({truth}, {{truth.x, truth.y}}, 1.0, seed);
    EXPECT_EQ(at_truth.n_ps, 1);
  }
}

}  // namespace
