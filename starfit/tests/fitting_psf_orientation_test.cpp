// The orientation of a PSF through the whole fit: frames drawn from an
// asymmetric PSF (a lobe half a pixel off its core) are fitted once in
// psf_mode (the PSF integrated by the PRF reader) and once in prf_mode
// with a PRF block-integrated here in the frames' orientation. A flip or
// a transposition in either road would move the fitted positions by the
// lobe's pull.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "starfit/common/prf_table.h"
#include "starfit/descriptors.h"
#include "starfit/prf_readers.h"
#include "starfit/run_state.h"
#include "starfit/tests/fit_harness_test.h"
#include "synth/prf_maps.h"

namespace {

using namespace starfit;
using starfit_test::FitResult;
using starfit_test::TrueSource;

constexpr int kSide = 81, kFactor = 5;
constexpr double kCentre = 32.5;

// The PSF block-integrated over detector pixels: sample (l, i) sums the
// factor x factor PSF pixels centred (l - s/2, i - s/2) samples from the
// PSF's centre, with no flip.
std::vector<double> block_integrated(const std::vector<double>& psf, int* side) {
  const int s = 2 * (kSide / 2 - kFactor / 2) + 1;
  const int first = kSide / 2 - s / 2 - kFactor / 2;
  std::vector<double> prf(static_cast<size_t>(s) * s, 0.0);
  for (int i = 0; i < s; ++i) {
    for (int l = 0; l < s; ++l) {
      double sum = 0;
      for (int v = first + i; v < first + i + kFactor; ++v) {
        for (int u = first + l; u < first + l + kFactor; ++u)
          sum += psf[static_cast<size_t>(v) * kSide + u];
      }
      prf[static_cast<size_t>(i) * s + l] = sum;
    }
  }
  *side = s;
  return prf;
}

class PsfOrientation : public starfit_test::HarnessTest {
 protected:
  std::string map(const std::string& name, const std::string& kind, const std::string& file) {
    return skyweave::synth::write_prf_map(
        dir, name,
        {"\\int Number_" + kind + " = 1", "\\int ImageX = 64", "\\int ImageY = 64",
         "\\char " + kind + "_Filename_1 = " + file},
        {{1, 64, 64, 1, 1}});
  }

  std::vector<std::string> items(const std::string& key, const std::string& table) {
    return {key + " = " + table, "PRF_ResampleX_Factor = 5", "PRF_ResampleY_Factor = 5"};
  }

  static std::unique_ptr<PRF_ARRAY> load(bool psf) {
    auto table = std::make_unique<PRF_ARRAY>(PRFResampleXLabel, PRFResampleYLabel,
                                             NormalizationRadiusLabel, pixcore::kOptionalFatal);
    table->Parse();
    if (psf) {
      Read_PSF(*table);
    } else {
      Read_PRF(*table);
    }
    return table;
  }
};

TEST_F(PsfOrientation, PsfModeAndABlockIntegratedPrfFitTheSamePositions) {
  const std::vector<double> psf =
      starfit_test::gaussian_prf(kSide, kFactor, 2.0, 1.0, 0.0, 0.4, 0.5);
  int side = 0;
  const std::vector<double> prf_samples = block_integrated(psf, &side);
  const std::string psf_map = map("psfmap.tbl", "PSF", image("psf.fits", kSide, kSide, psf));
  const std::string prf_map = map("prfmap.tbl", "PRF", image("prf.fits", side, side, prf_samples));

  // Frames drawn through the PRF integrated here, fitted in prf_mode.
  struct Draw {
    TrueSource truth;
    TwoDPoint start;
    starfit_test::FramePixels pixels;
    double x, y, bound_x, bound_y;
  };
  std::vector<Draw> draws;
  constexpr int kDraws = 200;
  set_up(items("PRF_Map", prf_map), {}, {}, 5, {}, [] { return load(false); });
  skyweave::synth::SeededRandom random(17);
  for (int k = 0; k < kDraws; ++k) {
    Draw d;
    d.truth = {kCentre + random.uniform(-0.5, 0.5), kCentre + random.uniform(-0.5, 0.5), 1.0};
    d.truth.flux = flux_for(100, d.truth);
    d.start = {d.truth.x + random.uniform(-0.3, 0.3), d.truth.y + random.uniform(-0.3, 0.3)};
    const starfit_test::Bound b =
        starfit_test::cramer_rao(*scene, *prf, d.truth, d.start, 1.0, false);
    d.bound_x = b.x;
    d.bound_y = b.y;
    d.pixels = scene->render(*prf, {d.truth}, 1.0, random);
    PointSource* head = nullptr;
    run_on(d.pixels, {d.start}, &head);
    d.x = head->position.x;
    d.y = head->position.y;
    head->DeleteAll();
    draws.push_back(std::move(d));
  }
  TearDown();
  SetUp();

  // The same frames fitted in psf_mode: the same positions, so no bias.
  set_up(items("PSF_Map", psf_map), {}, {}, 5, {}, [] { return load(true); });
  ASSERT_EQ(prf->getX(), side);
  double bias_x = 0, bias_y = 0, bound_x = 0, bound_y = 0, largest = 0;
  for (const Draw& d : draws) {
    PointSource* head = nullptr;
    run_on(d.pixels, {d.start}, &head);
    largest = std::fmax(
        largest, std::fmax(std::fabs(head->position.x - d.x), std::fabs(head->position.y - d.y)));
    bias_x += head->position.x - d.truth.x;
    bias_y += head->position.y - d.truth.y;
    head->DeleteAll();
    bound_x += d.bound_x * d.bound_x;
    bound_y += d.bound_y * d.bound_y;
  }
  bias_x /= kDraws;
  bias_y /= kDraws;
  bound_x = std::sqrt(bound_x / kDraws);
  bound_y = std::sqrt(bound_y / kDraws);
  std::printf("psf_mode against prf_mode: largest difference %.2g px; bias/bound x %+.3f y %+.3f\n",
              largest, bias_x / bound_x, bias_y / bound_y);
  EXPECT_LT(largest, 0.001);
  EXPECT_LT(std::fabs(bias_x), 0.15 * bound_x);
  EXPECT_LT(std::fabs(bias_y), 0.15 * bound_y);
}

}  // namespace
