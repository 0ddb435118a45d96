// Monte-Carlo deblending through the per-detection harness: close pairs
// found as two sources with their fluxes, isolated stars not split, and a
// blend of two whose second member is itself a pair, split by either rule
// for the choice of the source to split.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"

namespace {

using namespace starfit;
using starfit_test::FitResult;
using starfit_test::TrueSource;

constexpr double kCentre = 32.5;
constexpr double kFwhm = 2.0;  // frame pixels, here GRF pixels too

std::vector<const PointSource*> sources_of(const PointSource* head) {
  std::vector<const PointSource*> out;
  for (const PointSource* s = head; s; s = s->next) out.push_back(s);
  return out;
}

// The fitted sources matched to the truth (every order tried, the least
// summed distance kept): the relative flux error of each true source, and
// the largest distance.
std::vector<double> flux_errors(const std::vector<const PointSource*>& fitted,
                                const std::vector<TrueSource>& truth, double* worst_distance) {
  std::vector<int> order(fitted.size());
  for (size_t k = 0; k < order.size(); ++k) order[k] = static_cast<int>(k);
  double best = 1e300;
  std::vector<double> errors;
  do {
    double total = 0, worst = 0;
    std::vector<double> e;
    for (size_t k = 0; k < truth.size(); ++k) {
      const PointSource& s = *fitted[order[k]];
      const double d = std::hypot(s.position.x - truth[k].x, s.position.y - truth[k].y);
      total += d;
      worst = std::max(worst, d);
      e.push_back(std::fabs(s.flux / truth[k].flux - 1.0));
    }
    if (total < best) {
      best = total;
      errors = e;
      *worst_distance = worst;
    }
  } while (std::next_permutation(order.begin(), order.end()));
  return errors;
}

double median(std::vector<double> v) {
  if (v.empty()) return 1e300;
  std::nth_element(v.begin(), v.begin() + v.size() / 2, v.end());
  return v[v.size() / 2];
}

class Deblending : public starfit_test::HarnessTest {
 protected:
  // Pairs `separation` FWHM apart, fluxes 1 : `ratio` at SNR 100 for the
  // first, in random directions; the detection near their light's centre;
  // FitX 9 and the split source dithered by `dither` GRF pixels.
  struct PairOutcome {
    double found;                   // share fitted as two sources
    double median_error[2];         // per component, over those
    double evaluations;             // per detection
  };
  PairOutcome pairs(double separation, double ratio, double dither, int realisations) {
    set_up({"Max_Number_PS = 2"}, {}, {}, 9);
    DEBLEND_DITHER_PIXEL_FRACTION = dither;
    skyweave::synth::SeededRandom random(77);
    int found = 0;
    double evaluations = 0;
    std::vector<double> errors[2];
    for (int k = 0; k < realisations; ++k) {
      const double angle = random.uniform(0.0, 2 * M_PI);
      const double cx = kCentre + random.uniform(-0.5, 0.5), cy = kCentre + random.uniform(-0.5, 0.5);
      const double h = separation * kFwhm / 2;
      std::vector<TrueSource> truth = {{cx - h * std::cos(angle), cy - h * std::sin(angle), 1.0},
                                       {cx + h * std::cos(angle), cy + h * std::sin(angle), 1.0}};
      truth[0].flux = flux_for(100, truth[0]);
      truth[1].flux = truth[0].flux * ratio;
      const double w = 1.0 / (1.0 + ratio);
      const TwoDPoint start{w * truth[0].x + (1 - w) * truth[1].x + random.uniform(-0.3, 0.3),
                            w * truth[0].y + (1 - w) * truth[1].y + random.uniform(-0.3, 0.3)};
      PointSource* head = nullptr;
      const FitResult rr = run(truth, {start}, 1.0, 1000 + k, &head);
      evaluations += rr.evaluations;
      const std::vector<const PointSource*> fitted = sources_of(head);
      if (fitted.size() == 2) {
        ++found;
        double distance = 0;
        const std::vector<double> e = flux_errors(fitted, truth, &distance);
        errors[0].push_back(e[0]);
        errors[1].push_back(e[1]);
      }
      head->DeleteAll();
    }
    TearDown();
    SetUp();
    return {static_cast<double>(found) / realisations, {median(errors[0]), median(errors[1])},
            evaluations / realisations};
  }

  // A blend of two from the detection table: an isolated star, and a
  // member that is a pair 1.5 FWHM apart. The share of fits that find all
  // three within half a pixel.
  double triple(bool split_largest, int realisations) {
    set_up({"Max_Number_PS = 3"});
    fit->split_largest = split_largest;
    skyweave::synth::SeededRandom random(91);
    int recovered = 0;
    for (int k = 0; k < realisations; ++k) {
      const double cx = kCentre + random.uniform(-0.5, 0.5), cy = kCentre + random.uniform(-0.5, 0.5);
      std::vector<TrueSource> truth = {{cx - 4.0, cy, 1.0}, {cx + 3.0 - 1.5, cy, 1.0}, {cx + 3.0 + 1.5, cy, 1.0}};
      for (TrueSource& t : truth) t.flux = flux_for(100, truth[0]);
      const std::vector<TwoDPoint> starts = {{truth[0].x + random.uniform(-0.3, 0.3), cy + random.uniform(-0.3, 0.3)},
                                             {cx + 3.0 + random.uniform(-0.3, 0.3), cy + random.uniform(-0.3, 0.3)}};
      PointSource* head = nullptr;
      run(truth, starts, 1.0, 5000 + k, &head);
      const std::vector<const PointSource*> fitted = sources_of(head);
      double distance = 1e300;
      if (fitted.size() == 3) flux_errors(fitted, truth, &distance);
      if (distance < 0.5) ++recovered;
      head->DeleteAll();
    }
    TearDown();
    SetUp();
    return static_cast<double>(recovered) / realisations;
  }
};

TEST_F(Deblending, ClosePairsAreFoundAndIsolatedStarsAreNotSplit) {
  // A split source dithered by 1 GRF pixel (the default) cannot reach a
  // companion 2 FWHM (4 pixels) away: the gated rows run with a dither of
  // 2; the default's rate is printed.
  struct Row {
    double separation, ratio, dither;
    int realisations;
    bool gated;
  };
  for (const Row& row : {Row{1.5, 1.0, 2.0, 200, true}, Row{2.0, 1.0, 2.0, 200, true},
                         Row{2.0, 1.0, 1.0, 100, false}, Row{1.5, 5.0, 2.0, 50, false},
                         Row{2.0, 5.0, 2.0, 50, false}, Row{0.8, 1.0, 2.0, 50, false},
                         Row{1.0, 1.0, 2.0, 50, false}}) {
    SCOPED_TRACE(row.separation);
    const PairOutcome o = pairs(row.separation, row.ratio, row.dither, row.realisations);
    std::printf("pair %.1f FWHM, 1:%.0f, dither %.0f: two sources in %5.1f%%, median |flux error| "
                "%.3f / %.3f, %.0f evaluations\n",
                row.separation, row.ratio, row.dither, 100 * o.found, o.median_error[0],
                o.median_error[1], o.evaluations);
    if (!row.gated) continue;
    EXPECT_GE(o.found, 0.9);
    EXPECT_LT(o.median_error[0], 0.05);
    EXPECT_LT(o.median_error[1], 0.05);
  }
  set_up({"Max_Number_PS = 2"});
  skyweave::synth::SeededRandom random(5);
  int split = 0;
  for (int k = 0; k < 500; ++k) {
    TrueSource t{kCentre + random.uniform(-0.5, 0.5), kCentre + random.uniform(-0.5, 0.5), 1.0};
    t.flux = flux_for(100, t);
    const FitResult r = run({t}, {{t.x + random.uniform(-0.3, 0.3), t.y + random.uniform(-0.3, 0.3)}}, 1.0, 9000 + k);
    if (r.n_ps > 1) ++split;
  }
  std::printf("isolated stars split: %d of 500\n", split);
  EXPECT_LT(split, 5);
}

TEST_F(Deblending, ABlendMemberThatIsAPairIsSplit) {
  // Splitting the smallest per-source chi-square splits the isolated star
  // and never finds the pair; the engine splits the largest.
  const double smallest = triple(false, 100), largest = triple(true, 100);
  std::printf("blend member pair recovered: splitting the smallest chi2 %5.1f%%, the largest %5.1f%%\n",
              100 * smallest, 100 * largest);
  EXPECT_GE(largest, smallest + 0.2);
  EXPECT_GE(largest, 0.9);
}

}  // namespace
