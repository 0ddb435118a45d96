// starcheck's summary of a point-source table and its residual boxes, on
// rows and images made here; and the data set's SIP inverse, which the
// point-source fits need far below a pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "harness/starcheck.h"
#include "synth/fits_frames.h"
#include "synth/synthsky.h"
#include "synth/temp_dir.h"

namespace {

std::vector<InjectedStar> three_stars() {
  return {{1, 150.0, 2.0, 1000.0}, {2, 150.1, 2.0, 2000.0}, {3, 150.2, 2.0, 4000.0}};
}

TEST(StarcheckSummary, CountsFittedFailedAndOutsideRowsAndMatchesByDetection) {
  // Star 2 is deblended into two rows of its detection; star 3's fits
  // failed (-1, -4); detection 7 lies in no frame (status 0: never fitted,
  // not a failed fit); a row of a detection without a truth star counts as
  // fitted but unmatched.
  const std::vector<FittedSource> rows = {
      {1, 0, 0, 1010.0, 1},  {2, 0, 0, 1500.0, 2}, {2, 0, 0, 520.0, 1}, {3, 0, 0, -9.99, -4},
      {3, 0, 0, 3000.0, -1}, {7, 0, 0, -9.99, 0},  {9, 0, 0, 50.0, 1}};
  const FitSummary s = summarize_fits(rows, three_stars(), {true, true, true});
  EXPECT_EQ(s.fitted, 4);
  EXPECT_EQ(s.failed, 2);
  EXPECT_EQ(s.outside, 1);
  EXPECT_EQ(s.matched, 2);
  EXPECT_NEAR(s.median_ratio, 0.5 * (1.01 + 1.01), 1e-12);
  EXPECT_EQ(s.inside, 3);
  EXPECT_EQ(s.inside_fitted, 2);
  // Stars outside every frame do not count toward the coverage goal.
  const FitSummary outside = summarize_fits(rows, three_stars(), {false, true, false});
  EXPECT_EQ(outside.inside, 1);
  EXPECT_EQ(outside.inside_fitted, 1);
}

TEST(StarcheckResidual, BoxesInUnitsOfSigmaAroundTheLevel) {
  const long nx = 20, ny = 10;
  std::vector<float> residual(nx * ny, 5.0f), sigma(nx * ny, 2.0f);
  // One box of 3 x 3 around FITS pixel (5, 5) with values level +- 2 sigma.
  for (long y = 4; y <= 6; ++y) {
    for (long x = 4; x <= 6; ++x) residual[(y - 1) * nx + (x - 1)] = ((x + y) % 2) ? 9.0f : 1.0f;
  }
  struct Case {
    const char* what;
    std::vector<double> centres;
    long boxes;
    double rms;
  };
  const std::vector<Case> cases = {
      {"nearest pixel of a fractional centre", {5.4, 4.6}, 1, 2.0},
      {"box at the level", {15.0, 5.0}, 1, 0.0},
      {"two boxes", {5.0, 5.0, 15.0, 5.0}, 2, std::sqrt(2.0)},
      {"box running off the frame", {1.0, 5.0, 20.0, 5.0, 5.0, 10.0}, 0, std::nan("")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BoxResidual sum;
    add_box_residuals(residual, sigma, nx, ny, c.centres, 1, 5.0, &sum);
    EXPECT_EQ(sum.boxes, c.boxes);
    EXPECT_EQ(sum.pixels, 9 * c.boxes);
    if (c.boxes > 0)
      EXPECT_NEAR(sum.rms(), c.rms, 1e-12);
    else
      EXPECT_TRUE(std::isnan(sum.rms()));
  }
  // A NaN pixel or a zero sigma passes the box over.
  residual[(5 - 1) * nx + (15 - 1)] = std::nanf("");
  sigma[(5 - 1) * nx + (9 - 1)] = 0.0f;
  BoxResidual sum;
  add_box_residuals(residual, sigma, nx, ny, {15.0, 5.0, 9.0, 5.0, 5.0, 5.0}, 1, 5.0, &sum);
  EXPECT_EQ(sum.boxes, 1);
}

TEST(StarcheckInside, StarsAtLeastTheEdgeDistanceInsideSomeFrame) {
  skyweave::synth::TempDir dir;
  SynthSpec spec;
  spec.frames = 1;
  synth_write_dataset(spec, dir.path());
  const skyweave::synth::FrameDescription frame = synth_frames(spec)[0];
  // Stars at pixels of the frame: 5.2 px from its left edge (the outer edge
  // of pixel 1 is at 0.5) counts, 4.8 px does not, nor does a star off it.
  struct Case {
    double x, y;
    bool inside;
  };
  const std::vector<Case> cases = {{5.7, 128.0, true},
                                   {5.3, 128.0, false},
                                   {128.0, 251.2, true},
                                   {128.0, 251.8, false},
                                   {-20.0, 128.0, false}};
  std::vector<InjectedStar> stars;
  for (const Case& c : cases) {
    InjectedStar s;
    skyweave::synth::frame_pixel_to_sky(frame, c.x, c.y, &s.ra, &s.dec);
    stars.push_back(s);
  }
  const std::vector<bool> inside = inside_some_frame(stars, {dir.file("frame_01.fits")}, 5.0);
  ASSERT_EQ(inside.size(), cases.size());
  for (std::size_t k = 0; k < cases.size(); ++k) {
    EXPECT_EQ(inside[k], cases[k].inside) << "star at " << cases[k].x << ", " << cases[k].y;
  }
}

// The frames' AP/BP inverse against the exact inverse of their forward SIP
// over the whole detector: bright stars are fitted to a few thousandths of
// a pixel, so the headers' inverse must not move them by more.
TEST(SynthskyFrames, SipInverseMatchesTheForwardSolution) {
  const std::vector<skyweave::synth::FrameDescription> frames = synth_frames(SynthSpec{});
  double worst = 0.0;
  for (const auto& f : frames) {
    ASSERT_TRUE(f.sip.has_value());
    for (double u = 1.0; u <= f.nx; u += 15.0) {
      for (double v = 1.0; v <= f.ny; v += 15.0) {
        double x = 0, y = 0, ru = 0, rv = 0;
        skyweave::synth::sip_forward(*f.sip, u, v, &x, &y);
        skyweave::synth::sip_reverse(*f.sip, x, y, &ru, &rv);
        worst = std::max(worst, std::hypot(ru - u, rv - v));
      }
    }
  }
  EXPECT_LT(worst, 0.005) << "worst inverse error " << worst << " px";
}

}  // namespace
