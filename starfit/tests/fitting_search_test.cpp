// The search of one detection through the per-detection harness: degrees
// of freedom, statuses, the split and its rejection, a passive blend,
// repeatability and independence of the detections' order with background
// fitting; the simplex pieces (centroid, swap) and a noise-free fit.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "starfit/fitting.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"

namespace {

using namespace starfit;
using starfit_test::FitResult;
using starfit_test::TrueSource;

constexpr double kCentre = 32.5;  // the GRF's centre

using Search = starfit_test::HarnessTest;

// The flux of 1.0 is a placeholder that at_snr replaces with the flux for a given signal-to-noise.
const std::vector<TrueSource> kSingle = {{kCentre + 0.21, kCentre - 0.13, 1.0}};
// Off the truth by 0.19 in x and 0.23 in y, so the search has to move to pass the 0.05 tolerances.
const std::vector<TwoDPoint> kSingleStart = {{kCentre + 0.4, kCentre + 0.1}};
constexpr int kUseful = 5 * 25;  // five frames of 5 x 5 useful pixels

TEST_F(Search, OneSourceConvergesWithThreeParametersTaken) {
  struct Case {
    std::vector<std::string> words;
    int dof;
  };
  // x, y and flux take three of the 125 pixels and leave 122; fitting the background takes one
  // more and leaves 121.
  for (const Case& c : {Case{{}, kUseful - 3}, Case{{"-back"}, kUseful - 4}}) {
    SCOPED_TRACE(c.dof);
    set_up({}, c.words);
    PointSource* head = nullptr;
    const std::vector<TrueSource> truth = at_snr(kSingle, 200);
    const FitResult r = run(truth, kSingleStart, 1.0, 5, &head);
    EXPECT_EQ(r.images, 5);
    EXPECT_EQ(r.n_ps, 1);
    EXPECT_EQ(r.dof, c.dof);
    // Both 1 and 2 stand for a converged search, so either is accepted; the status is printed on
    // failure.
    EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
    EXPECT_NEAR(head->position.x, truth[0].x, 0.05);
    EXPECT_NEAR(head->position.y, truth[0].y, 0.05);
    EXPECT_NEAR(head->flux / truth[0].flux, 1.0, 0.03);
    // The mark is N for a source that was not split, A for the members of a split and P for
    // detections fitted together.
    EXPECT_EQ(head->deblend, "N");
    head->DeleteAll();
    TearDown();
    SetUp();
  }
}

TEST_F(Search, NoiseFreeDataFitExactly) {
  // Every vertex value can reach 0: the relative spread is then 0, not
  // 0 / 0, and the search ends converged.
  set_up({});
  skyweave::synth::SeededRandom random(1);
  const std::vector<TrueSource> truth = at_snr(kSingle, 200);
  starfit_test::FramePixels pixels = scene->render(*prf, truth, 0.0, random);
  // Chi-square divides by the uncertainties, so unit ones are put in place of what a noise of 0.0
  // would give.
  for (auto& s : pixels.sigma) s.assign(s.size(), 1.0f);
  PointSource* head = nullptr;
  const FitResult r = run_on(pixels, kSingleStart, &head);
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_FALSE(std::isnan(r.reduced_chi2));
  EXPECT_NEAR(head->position.x, truth[0].x, 1e-3);
  EXPECT_NEAR(head->position.y, truth[0].y, 1e-3);
  head->DeleteAll();
}

TEST_F(Search, TooFewUsefulPixelsFailAtOnce) {
  set_up({});
  skyweave::synth::SeededRandom random(2);
  starfit_test::FramePixels pixels = scene->render(*prf, at_snr(kSingle, 200), 1.0, random);
  // Negative uncertainties make all pixels unusable, and a few are then given back below.
  for (auto& s : pixels.sigma) s.assign(s.size(), -1.0f);
  const TwoDPoint f = scene->to_frame(kSingleStart[0].x, kSingleStart[0].y, 0);
  const int px = pixel_of(f.x), py = pixel_of(f.y);
  // Gives back three neighbouring pixels of frame 0, columns px - 1 to px + 1 of row py in a frame
  // 24 pixels wide. Three pixels against three parameters leave no degree of freedom.
  for (int k = 0; k < 3; ++k) pixels.sigma[0][static_cast<size_t>(py) * 24 + px + k - 1] = 1.0f;
  const FitResult r = run_on(pixels, kSingleStart);
  // The other four frames have no useful pixel, so they are not counted.
  EXPECT_EQ(r.images, 1);
  EXPECT_EQ(r.status, -3);
  // The chi-square is a fixed value and not a computed one, as the evaluation count of 0 confirms:
  // the search gives up before the simplex starts.
  EXPECT_EQ(r.reduced_chi2, 1000001.0);
  EXPECT_EQ(r.evaluations, 0);
  EXPECT_FALSE(r.fitted);
}

// Two stars 1.5 FWHM apart fitted from one detection between them.
const std::vector<TrueSource> kPair = {{kCentre - 1.5, kCentre, 1.0}, {kCentre + 1.5, kCentre, 1.0}};
// Lies 1.7 from the left star and 1.3 from the right one, so a single source started here can
// match neither.
const std::vector<TwoDPoint> kPairStart = {{kCentre + 0.2, kCentre - 0.1}};

TEST_F(Search, APairIsSplitUnlessMaxNumberPSIsOne) {
  for (int max : {1, 2}) {
    SCOPED_TRACE(max);
    set_up({"Max_Number_PS = " + std::to_string(max)});
    PointSource* head = nullptr;
    const FitResult r = run(at_snr(kPair, 100), kPairStart, 1.0, 3, &head);
    EXPECT_EQ(r.n_ps, max);
    // Each source takes three parameters: 122 degrees of freedom are left with one source and 119
    // with two.
    EXPECT_EQ(r.dof, kUseful - 3 * max);
    if (max == 2) {
      // Stops the test if there is no second source, since the lines below read through this
      // pointer.
      ASSERT_NE(head->next, nullptr);
      EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
      EXPECT_EQ(head->deblend, "A");
      EXPECT_EQ(head->next->deblend, "A");
      // The order of the two sources in the chain is not promised, so they are told apart by x
      // before being compared with the truth.
      const double lo = std::fmin(head->position.x, head->next->position.x);
      const double hi = std::fmax(head->position.x, head->next->position.x);
      EXPECT_NEAR(lo, kPair[0].x, 0.1);
      EXPECT_NEAR(hi, kPair[1].x, 0.1);
    } else {
      EXPECT_EQ(head->next, nullptr);
      EXPECT_EQ(head->deblend, "N");
    }
    head->DeleteAll();
    TearDown();
    SetUp();
  }
}

TEST_F(Search, ARejectedSplitKeepsTheFirstPassWithTheSecondPassStatus) {
  // Uncertainties that understate the noise twice: no source explains it,
  // so the split brings too little.
  auto understated = [this](int max) {
    set_up({"Max_Number_PS = " + std::to_string(max)});
    skyweave::synth::SeededRandom random(9);
    // Drawn with a noise of 2 but given uncertainties of 1, so even the right model has a reduced
    // chi-square near 4. The fixed seed makes both calls fit the same pixels.
    starfit_test::FramePixels pixels = scene->render(*prf, at_snr(kSingle, 200), 2.0, random);
    for (auto& s : pixels.sigma) s.assign(s.size(), 1.0f);
    PointSource* head = nullptr;
    const FitResult r = run_on(pixels, kSingleStart, &head);
    // The mark and the chain length are read before the chain is freed, and returned as one string
    // such as N/1.
    const std::string deblend = head->deblend;
    const int length = head->ChainLength();
    head->DeleteAll();
    TearDown();
    SetUp();
    return std::make_pair(r, deblend + "/" + std::to_string(length));
  };
  const auto first = understated(1);
  const auto split = understated(2);
  // Checks the premise: the single-source fit must be poor for the comparison to mean anything.
  ASSERT_GT(first.first.reduced_chi2, 2.0);
  EXPECT_EQ(split.first.n_ps, 1);
  // These are compared exactly, because the kept solution is the one the run limited to one source
  // reached from the same pixels.
  EXPECT_EQ(split.first.dof, first.first.dof);
  EXPECT_EQ(split.first.reduced_chi2, first.first.reduced_chi2);
  EXPECT_EQ(split.second, "N/1");
  // The count covers the rejected second pass as well, so it exceeds that of the single pass.
  EXPECT_GT(split.first.evaluations, first.first.evaluations);
  // A negative status here belongs to the rejected pass. The position and flux that are kept come
  // from the first pass, so the status alone does not say that they are bad.
  EXPECT_TRUE(split.first.status == -1 || split.first.status == -2) << split.first.status;
}

TEST_F(Search, APassiveBlendFreesThreeParametersPerSource) {
  set_up({});
  PointSource* head = nullptr;
  const std::vector<TrueSource> far = at_snr({{kCentre - 1.0, kCentre, 1.0}, {kCentre + 1.0, kCentre, 1.0}}, 100);
  // Two starts in one call make the blend passive: both sources are present from the beginning and
  // no split is needed.
  const FitResult r = run(far, {{kCentre - 0.9, kCentre + 0.1}, {kCentre + 1.1, kCentre}}, 1.0, 4, &head);
  ASSERT_NE(head->next, nullptr);
  // The two areas overlap: count the useful pixels the copy listed.
  int useful = 0;
  // A pixel shared by the two areas is listed once per frame, so counting 25 for each source would
  // come out too high.
  for (const auto& slot : fit->slots) useful += slot.n;
  EXPECT_EQ(r.n_ps, 2);
  EXPECT_EQ(r.dof, useful - 6);
  EXPECT_TRUE(r.status == 1 || r.status == 2) << r.status;
  EXPECT_EQ(head->deblend, "P");
  head->DeleteAll();
}

TEST_F(Search, RunsRepeatAndDoNotDependOnTheOrderOfDetections) {
  set_up({}, {"-back"});
  skyweave::synth::SeededRandom random(21);
  const std::vector<TrueSource> two = at_snr({{kCentre - 5.0, kCentre - 4.0, 1.0}, {kCentre + 5.0, kCentre + 4.0, 1.0}}, 100);
  starfit_test::FramePixels pixels = scene->render(*prf, two, 1.0, random);
  for (auto& image : pixels.image) {
    // A constant added to all pixels of all frames, which the single fitted background can absorb
    // without disturbing the fluxes.
    for (float& v : image) v += 7.0f;  // a background for -back to find
  }
  struct Outcome {
    FitResult r;
    double x, y, flux, background;
  };
  auto one = [&](int k) {
    PointSource* head = nullptr;
    const FitResult r = run_on(pixels, {{two[k].x + 0.2, two[k].y - 0.2}}, &head);
    // fit->background belongs to the engine and is overwritten by the next run, so it is copied
    // along with the source's values.
    const Outcome o{r, head->position.x, head->position.y, head->flux, fit->background};
    head->DeleteAll();
    return o;
  };
  // The detections run in the order a, b, b, a on one engine. State left behind by an earlier
  // detection would make a2 differ from a1 or b2 from b1.
  const Outcome a1 = one(0), b1 = one(1);
  const Outcome b2 = one(1), a2 = one(0);
  for (const auto& pair : {std::make_pair(a1, a2), std::make_pair(b1, b2)}) {
    // Exact comparison is intended: the same pixels and start must give the same bits, whatever
    // ran before.
    EXPECT_EQ(pair.first.x, pair.second.x);
    EXPECT_EQ(pair.first.y, pair.second.y);
    EXPECT_EQ(pair.first.flux, pair.second.flux);
    EXPECT_EQ(pair.first.background, pair.second.background);
    EXPECT_EQ(pair.first.r.reduced_chi2, pair.second.r.reduced_chi2);
    EXPECT_EQ(pair.first.r.evaluations, pair.second.r.evaluations);
  }
  EXPECT_NEAR(a1.background, 7.0, 0.5);
}

TEST_F(Search, AFrameFarWorseThanTheBestIsLeftOutOfTheSource) {
  struct Case {
    std::vector<std::string> items;
    int excluded;
  };
  starfit_test::SceneSpec three;
  three.depth = 3;
  // The outlier threshold defaults to 0, which leaves the frame rejection off, so the second case
  // shows the same data with the bad frame kept.
  for (const Case& c : {Case{{"Chi_Outlier_Threshold = 3"}, 1}, Case{{}, 0}}) {
    SCOPED_TRACE(c.excluded);
    set_up(c.items, {}, three);
    skyweave::synth::SeededRandom random(12);
    starfit_test::FramePixels pixels = scene->render(*prf, at_snr(kSingle, 100), 1.0, random);
    // Frame 1's uncertainties claim a tenth of its noise variance.
    pixels.sigma[1].assign(pixels.sigma[1].size(), static_cast<float>(1.0 / std::sqrt(10.0)));
    PointSource* head = nullptr;
    const FitResult r = run_on(pixels, kSingleStart, &head);
    ASSERT_TRUE(r.fitted);
    EXPECT_EQ(head->excluded_frames, c.excluded);
    // An excluded frame keeps its place in the map and is marked in its first entry, so the
    // indices of the other frames do not shift.
    EXPECT_EQ(head->Map(1)[0] == kExcludedFrameMark, c.excluded == 1);
    EXPECT_NE(head->Map(0)[0], kExcludedFrameMark);
    EXPECT_NE(head->Map(2)[0], kExcludedFrameMark);
    // The per-source chi-square leaves the frame's pixels out.
    if (c.excluded) {
      // The frames left have a reduced chi-square near 1.
      EXPECT_LT(head->ps_chi2, 1.6);
    } else {
      // Frame 1 alone comes out near 10, and averaged with two frames near 1 that gives about 4,
      // well above this limit.
      EXPECT_GT(head->ps_chi2, 2.0);
    }
    head->DeleteAll();
    TearDown();
    SetUp();
  }
}

TEST_F(Search, TheCentroidIsTheMeanAndSwapExchangesTheSolution) {
  set_up({});
  PointSource* head = starfit_test::make_chain(kSingleStart);
  head->LimitedAllocateAll();
  // No detection is run in this test, so the global frame count is set by hand before the full
  // allocation.
  N_Images = 1;
  head->AllocateAll();
  std::vector<std::unique_ptr<PointSource[]>> owned;
  std::vector<PointSource*> table;
  // Builds three simplex vertices of one source each. The owned list keeps the arrays alive while
  // table holds the bare pointers that GetCenter takes. Vertex k lies at (k, 2k) with flux 10 + k
  // and a map filled with k, so its origin can be read from any of them.
  for (int k = 0; k < 3; ++k) {
    owned.emplace_back(new PointSource[1]);
    owned.back()[0].Initialize(*head);
    owned.back()[0].position = TwoDPoint(k, 2.0 * k);
    owned.back()[0].flux = 10.0 + k;
    owned.back()[0].PS2FitMap.assign(owned.back()[0].PS2FitMap.size(), k);
    table.push_back(owned.back().get());
  }
  TwoDPoint center{0.0, 0.0};
  // One source and three vertices: the mean of (0, 0), (1, 2) and (2, 4) is (1, 2).
  GetCenter(&center, table.data(), 1, 3);
  EXPECT_DOUBLE_EQ(center.x, 1.0);
  EXPECT_DOUBLE_EQ(center.y, 2.0);
  table[0][0].ps_chi2 = 5.0;
  table[0][0].excluded_frames = 2;
  // The chi-square, the excluded-frame count and the pixel map must travel with the position and
  // flux; otherwise a vertex would describe a different set of pixels from the one it was
  // evaluated on.
  Swap(table[0][0], table[2][0]);
  EXPECT_EQ(table[0][0].position.x, 2.0);
  EXPECT_EQ(table[0][0].flux, 12.0);
  EXPECT_EQ(table[0][0].PS2FitMap[0], 2);
  EXPECT_EQ(table[2][0].ps_chi2, 5.0);
  EXPECT_EQ(table[2][0].excluded_frames, 2);
  EXPECT_EQ(table[2][0].PS2FitMap[0], 0);
  double a = 1.0, b = 2.0;
  // The same name also serves plain doubles.
  Swap(a, b);
  EXPECT_EQ(a, 2.0);
  EXPECT_EQ(b, 1.0);
  head->DeleteAll();
}

}  // namespace
