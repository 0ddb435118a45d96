// The source chain: placement in frames, the allowed regions and their
// pull-in, the fitting-area sizes, the order of a blend, dithered copies,
// and the model and derivative images against code written here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pixcore/tests/test_support.h"
#include "starfit/descriptors.h"
#include "starfit/point_source.h"
#include "starfit/run_state.h"
#include "starfit/tests/model_fixtures.h"
#include "starfit/tests/starfit_test_support.h"
#include "starfit/twoplane_transformation.h"
#include "synth/fits_frames.h"

namespace {

using namespace starfit;
using starfit_test::MemoryPrf;
using starfit_test::place;

// Fixture for sources with two frame slots and, unless a test asks for another, a 51 x 51 PRF at
// factor 5. Sources reach the PRF and the geometry through static pointers of PointSource, while
// the fixture owns both objects. A test therefore picks its PRF and geometry first and makes its
// sources afterwards.
class SourceChain : public starfit_test::StarfitTest {
 protected:
  void SetUp() override {
    StarfitTest::SetUp();
    MAX_N_Images = N_Images = 2;
    use_prf(51, 5);
  }
  // The static pointers outlive the test, the objects behind them do not. Clearing them here,
  // before the members are destroyed, keeps the next test from starting with a dangling PRF or
  // geometry.
  void TearDown() override {
    PointSource::SetPRF_Array(nullptr);
    PointSource::Set_TwoPlane_Transformation(nullptr);
    StarfitTest::TearDown();
  }

  // A square PRF of n samples at resample factor r.
  void use_prf(int n, int r) {
    // Reassigning prf destroys the previous table, so the static pointer has to be set again each
    // time. Borders already initialized were worked out from the old table; call this before
    // making sources.
    prf = std::make_unique<MemoryPrf>(n, n, r, r, starfit_test::smooth_prf(n, n));
    PointSource::SetPRF_Array(prf.get());
  }

  // The area size goes in before Allocate, because the model images are laid out as FitX x FitY
  // pixels per slot. The position is left to the test.
  std::unique_ptr<PointSource> source(int fit_x, int fit_y, double flux = 1.0) {
    auto s = std::make_unique<PointSource>();
    s->FitX = fit_x;
    s->FitY = fit_y;
    s->flux = flux;
    s->Allocate();
    return s;
  }

  // Both slots on one 64 x 64 frame that is also the GRF: a frame position
  // x is the GRF position x + 0.5. `frame_cdelt1` sets the frame's x
  // increment (the GRF keeps -1"/px).
  void use_geometry(double frame_cdelt1 = -1.0 / 3600) {
    skyweave::synth::FrameDescription f;
    skyweave::synth::write_frame(dir.file("grf.fits"), f);
    // Changed after the GRF has been written and before the frame is, so the new increment reaches
    // the frame alone. With -0.5/3600 a GRF pixel spans two frame pixels in x and still one in y.
    f.cdelt1 = frame_cdelt1;
    skyweave::synth::write_frame(dir.file("frame.fits"), f);
    run_with({"GRF_Filename = " + dir.file("grf.fits")});
    geometry = std::make_unique<TwoPlane_Transformation>(UseRefinedPointingLabel, 2);
    geometry->InitializeGRF(GRFLabel);
    // Both slots read the same file, so one GRF position gives equal frame positions in slots 0
    // and 1. Tests that need the slots to differ move one of them by hand.
    for (int k = 0; k < 2; ++k) geometry->GetFitsHeader(dir.file("frame.fits").c_str(), k, k);
    PointSource::Set_TwoPlane_Transformation(geometry.get());
  }

  std::unique_ptr<MemoryPrf> prf;
  std::unique_ptr<TwoPlane_Transformation> geometry;
};

TEST_F(SourceChain, AFrameIsUsableFromNEdgePixelsInside) {
  use_geometry();
  N_EDGE = 3;
  struct Case {
    double x, y;
    int accepted;
  };
  // With a margin of 3 on 64 pixels the usable range runs from 3 to 61: 60.7 passes and 61.1 does
  // not. The lower limit itself counts as inside, as y = 3.0 passes and 2.9 fails.
  const std::vector<Case> cases = {{3.2, 30.0, 1},  {2.8, 30.0, 0}, {60.7, 30.0, 1},
                                   {61.1, 30.0, 0}, {30.0, 3.0, 1}, {30.0, 2.9, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
    auto s = source(5, 5);
    s->position = TwoDPoint(c.x + 0.5, c.y + 0.5);
    EXPECT_EQ(s->AcceptImage(64, 64, 0), c.accepted);
    EXPECT_NEAR(s->LocalPS[0].x, c.x, 1e-8);
    // The border is centred on the pixel holding the source, not on the source: x = 3.2 gives 3.5.
    // This is expected for refused positions too.
    EXPECT_NEAR(s->Array_border->cx[0], std::floor(c.x) + 0.5, 1e-12);
  }
  // A chain is usable when any of its sources is.
  auto head = source(5, 5);
  // The head sits at frame x = 1.0, inside the margin, and would be refused alone. The second
  // source at 30.0 makes the whole chain usable.
  head->position = TwoDPoint(1.5, 30.5);
  head->next = new PointSource(*head);
  head->next->position = TwoDPoint(30.5, 30.5);
  EXPECT_EQ(head->AcceptImage(64, 64, 1), 1);
  // The appended sources come from plain new and the unique_ptr holds just the head, so the trail
  // is given up explicitly.
  head->DeleteTheTrail();
}

TEST_F(SourceChain, PixelsAndAllowedRegions) {
  // Pixels go by floor, not by truncation: -0.3 lies in pixel -1, whose centre is -0.5. Truncation
  // would put both -0.3 and 0.3 in pixel 0.
  EXPECT_EQ(pixel_of(-0.3), -1);
  EXPECT_DOUBLE_EQ(pixel_centre(-0.3), -0.5);
  EXPECT_EQ(pixel_of(0.3), 0);

  // 51 samples at factor 5: half extent 4.9 px. A 5-px area leaves a region
  // 4.8 px wide, an 8-px one 1.8 px.
  struct Case {
    const char* name;
    int fit;
    double start, x, expected;
    int inside;
  };
  // Start 250.2 gives centre 250.5 and the region 248.1 to 252.9. Outside positions normally land
  // 0.1 % of the bound inside it: 247.0 becomes 248.1 * 1.001. Near 3000 that would be 3 px, more
  // than the 1.8-px region, so a thousandth of the width is used instead, 0.0018. The same holds
  // when x and the bound differ in sign: -0.1 * 0.999 would lie outside a region ending at -0.1,
  // while -0.1 - 0.0048 lies inside.
  const std::vector<Case> cases = {
      {"exactly xmin", 5, 250.2, 250.5 - 2.4, 250.5 - 2.4, 1},
      {"exactly xmax", 5, 250.2, 250.5 + 2.4, (250.5 + 2.4) * 0.999, 0},
      {"below, near 250: the relative pull-in", 5, 250.2, 247.0, (250.5 - 2.4) * 1.001, 0},
      {"below, near 3000 on 1.8 px", 8, 3000.2, 2999.0, 2999.6 + 0.0018, 0},
      {"above, near 3000 on 1.8 px", 8, 3000.2, 3002.0, 3001.4 - 0.0018, 0},
      {"below a positive bound from a negative x", 5, 2.2, -0.5, 0.1 + 0.0048, 0},
      {"above a negative bound from a positive x", 5, -2.2, 0.3, -0.1 - 0.0048, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = source(c.fit, 5);
    place(*s, 0, c.start, 10.2);
    double x = c.x, y = 10.2;
    EXPECT_EQ(s->Array_border->CheckWithin(&x, &y, 0), c.inside);
    EXPECT_NEAR(x, c.expected, 1e-9);
    // The region is half open: xmin belongs to it and xmax does not. That is why the "exactly
    // xmax" case is pulled in and "exactly xmin" is left alone.
    EXPECT_GE(x, s->Array_border->xmin[0]);
    EXPECT_LT(x, s->Array_border->xmax[0]);
    EXPECT_EQ(y, 10.2);
  }
}

TEST_F(SourceChain, FittingAreaSizesFromGrfPixels) {
  // At 101 samples the half extent is 9.9 px, wide enough that the table does not limit the sizes
  // in the cases below.
  use_prf(101, 5);
  // Frame pixels half the GRF's: two frame pixels per GRF pixel; the
  // flipped frame has a negative ratio and gets the same sizes.
  struct Case {
    const char* name;
    double frame_cdelt1, fit;
    int expected;
  };
  // Two frame pixels per GRF pixel turn 2.4 into 4.8 and then 5, and 3.0 into 6 and then 7, the
  // next odd size. 0.5 gives 1, which is raised to 3. Just FitX is compared, as the frames differ
  // from the GRF in x alone.
  const std::vector<Case> cases = {{"2.4 GRF px", -0.5 / 3600, 2.4, 5},
                                   {"0.5 GRF px", -0.5 / 3600, 0.5, 3},
                                   {"2.4 GRF px on a flipped frame", 0.5 / 3600, 2.4, 5},
                                   {"3 GRF px", -0.5 / 3600, 3.0, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    use_geometry(c.frame_cdelt1);
    PointSource s;
    s.Initialize(10.0, 10.0, c.fit, c.fit);
    EXPECT_EQ(s.FitX, c.expected);
  }
  // Within a PRF of 51 samples at factor 5, every size from 9 on is 8:
  // from the GRF size and from the global one.
  use_prf(51, 5);
  // The geometry of the last case is still set, so 10 GRF pixels ask for about 20 frame pixels in
  // x and 10 in y. Both are cut to 8 by the smaller PRF.
  PointSource converted;
  converted.Initialize(10.0, 10.0, 10.0, 10.0);
  EXPECT_EQ(converted.FitX, 8);
  EXPECT_EQ(converted.FitY, 8);
  // The two-argument Initialize takes its sizes from these globals, in frame pixels, so no pixel
  // ratio is applied to the 9 before it is cut to 8.
  FIT_X = FIT_Y = 9;
  PointSource global;
  global.Initialize(10.0, 10.0);
  EXPECT_EQ(global.FitX, 8);
  EXPECT_EQ(global.FitY, 8);
}

TEST_F(SourceChain, AZeroPixelRatioEndsTheRun) {
  use_prf(101, 5);
  run_with({});
  // No GRF and no frame header is loaded into this geometry, which leaves the pixel ratio at 0.
  // The static pointer refers to a local object here; TearDown clears it once the test body is
  // done.
  TwoPlane_Transformation flat(UseRefinedPointingLabel, 2);
  PointSource::Set_TwoPlane_Transformation(&flat);
  // Initialize has to end the child before exit(0). Stdout is sent to stderr because the exit test
  // matches its pattern against stderr.
  EXPECT_EXIT(
      {
        std::fflush(stdout);
        dup2(2, 1);
        PointSource s;
        s.Initialize(1.0, 1.0, 2.0, 2.0);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0x40),
      starfit_test::fatal_pattern("ERROR: STARFIT: PixelRatioX is equal to 0 \n", 0x430040));
}

TEST_F(SourceChain, OrderSplitsTheSmallestWholeChiSquareLast) {
  auto head = source(5, 5);
  head->next = new PointSource(*head);
  head->next->next = new PointSource(*head);
  // order holds chain indices with the head as 0. The values 1.9, 1.2 and 3.5 give {2, 0, 1}:
  // largest first, smallest last.
  head->ps_chi2 = 1.9;
  head->next->ps_chi2 = 1.2;
  head->next->next->ps_chi2 = 3.5;
  int order[3];
  head->Order(order);
  EXPECT_EQ(std::vector<int>(order, order + 3), (std::vector<int>{2, 0, 1}));
  head->DeleteTheTrail();
}

TEST_F(SourceChain, DitheredCopiesDrawFluxThenPosition) {
  use_prf(101, 5);
  use_geometry();
  auto s = source(5, 5, 200.0);
  s->position = TwoDPoint(32.5, 30.5);
  s->detection_id = 17;
  s->deblend = "P";
  s->AcceptImage(64, 64, 0);
  s->AcceptImage(64, 64, 1);
  // The expected values are drawn here from the same seed that is set again before the copies are
  // made. Both sequences must use three numbers per copy, in the order flux, x, y; one extra draw
  // or a retry would shift every later row.
  srand48(2349748);
  struct Expected {
    double flux, x, y;
  };
  std::vector<Expected> table;
  // Rows 0 to 2 use the plain dither width and rows 3 to 5 the deblending one, matching the flag k
  // >= 3 passed to DitherInitialize below.
  for (const double d : {DITHER_PIXEL_FRACTION, DEBLEND_DITHER_PIXEL_FRACTION}) {
    for (int k = 0; k < 3; ++k) {
      const double u1 = drand48(), u2 = drand48(), u3 = drand48();
      // drand48 lies in [0, 1), so 1 - 2u runs over (-1, 1] and the dither goes both ways. For u1
      // = 0.25 the flux becomes 200 * (1 + 0.5 * DITHER_FLUX_FRACTION).
      table.push_back({200.0 * (1 + (1 - 2 * u1) * DITHER_FLUX_FRACTION), 32.5 + (1 - 2 * u2) * d,
                       30.5 + (1 - 2 * u3) * d});
    }
  }
  srand48(2349748);
  for (size_t k = 0; k < table.size(); ++k) {
    SCOPED_TRACE(k);
    PointSource copy;
    ASSERT_EQ(copy.DitherInitialize(*s, k >= 3 ? 1 : 0), 0);
    EXPECT_DOUBLE_EQ(copy.flux, table[k].flux);
    EXPECT_DOUBLE_EQ(copy.previous_flux, table[k].flux);
    EXPECT_DOUBLE_EQ(copy.position.x, table[k].x);
    EXPECT_DOUBLE_EQ(copy.position.y, table[k].y);
    EXPECT_EQ(copy.detection_id, 17);
    EXPECT_EQ(copy.deblend, "P");
    // The copy shares the source's border and does not duplicate it, so it is held to the same
    // allowed regions. The count must be back at 1 after the loop, when each copy has gone out of
    // scope.
    EXPECT_EQ(copy.Array_border, s->Array_border);
    EXPECT_NEAR(copy.LocalPS[1].x, table[k].x - 0.5, 1e-8);
  }
  EXPECT_EQ(s->Array_border->references, 1);
}

TEST_F(SourceChain, ADitheredCopyWithNoCommonRegionFails) {
  use_prf(101, 5);
  use_geometry();
  auto s = source(5, 5, 200.0);
  s->position = TwoDPoint(32.5, 30.5);
  s->AcceptImage(64, 64, 0);
  s->AcceptImage(64, 64, 1);
  // Slot 1's region 20 px away from slot 0's.
  place(*s, 1, 52.0, 30.0);
  srand48(1);
  PointSource copy;
  // Starts at a value that neither success (0) nor failure (1) uses, so the check cannot pass
  // unless the call has set it.
  int result = -1;
  const std::string out =
      pixcore_test::captured_stdout([&] { result = copy.DitherInitialize(*s, 0); });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(out, "number of attempts in DitherInitialize reached the limit\n");
}

TEST_F(SourceChain, MovesAreCheckedInEveryFrameAndUndone) {
  use_prf(101, 5);
  use_geometry();
  auto s = source(5, 5, 10.0);
  s->position = TwoDPoint(32.5, 30.5);
  s->AcceptImage(64, 64, 0);
  s->AcceptImage(64, 64, 1);
  // A region of +-7.4 px around the pixel centre (32.5, 30.5) in frame px.
  EXPECT_EQ(s->ChangePosition(TwoDPoint(2.0, -1.0), 1.0, 1.0), 0);
  EXPECT_NEAR(s->position.x, 34.5, 1e-12);
  EXPECT_NEAR(s->LocalPS[1].y, 29.0, 1e-8);
  // A step of 20 would put frame x at 54, beyond 39.9. The refused move returns 1 and leaves both
  // the GRF and the frame positions as they were.
  EXPECT_EQ(s->Change(TwoDPoint(20.0, 0.0), 1.0), 1);
  EXPECT_NEAR(s->position.x, 34.5, 1e-12);
  EXPECT_NEAR(s->LocalPS[0].x, 34.0, 1e-8);
  // After a refused move there is nothing left to undo: the position stays at 34.5 and does not
  // fall back to 32.5 from before the accepted move.
  s->UndoPositionChange(0);
  EXPECT_NEAR(s->position.x, 34.5, 1e-12);
  // 10 - 50 would be negative. Instead of taking that, the flux is halved to 5, and the call still
  // reports success.
  EXPECT_EQ(s->ChangeFlux(-50.0, 1.0), 0);
  EXPECT_EQ(s->flux, 5.0);
  s->UndoFluxChange(0);
  EXPECT_EQ(s->flux, 10.0);
}

TEST_F(SourceChain, MoveAndFluxFormulas) {
  use_prf(101, 5);
  use_geometry();
  auto s = source(5, 5, 8.0);
  s->position = TwoDPoint(32.5, 30.5);
  s->AcceptImage(64, 64, 0);
  s->AcceptImage(64, 64, 1);
  struct Case {
    const char* name;
    std::function<int(PointSource&)> move;
    double x, y;
  };
  // The first case gives 32.5 + 0.5 * 4 = 34.5. In the third, 32.5 * 0.9 + 3.25 leads back to
  // 32.5, which keeps it inside the region. The perpendicular move takes the vector to the target,
  // (2, 1), turns it to (1, -2) and scales it by 0.5, ending at (33.0, 29.5).
  const std::vector<Case> cases = {
      {"b position + a P",
       [](PointSource& p) { return p.ChangePosition(TwoDPoint(4.0, 2.0), 0.5, 1.0); }, 34.5, 31.5},
      {"f position + P", [](PointSource& p) { return p.Change(TwoDPoint(-1.0, 3.0), 1.0); }, 31.5,
       33.5},
      {"c position + (x0, y0)", [](PointSource& p) { return p.ChangePosition(3.25, 3.05, 0.9); },
       32.5 * 0.9 + 3.25, 30.5 * 0.9 + 3.05},
      {"perpendicular, side +1",
       [](PointSource& p) { return p.ChangePositionPerpendicular(TwoDPoint(34.5, 31.5), 0.5, 1); },
       32.5 + 0.5 * (31.5 - 30.5), 30.5 - 0.5 * (34.5 - 32.5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts again from the same position, so its result does not depend on the move
    // before it.
    s->position = TwoDPoint(32.5, 30.5);
    ASSERT_EQ(c.move(*s), 0);
    EXPECT_NEAR(s->position.x, c.x, 1e-12);
    EXPECT_NEAR(s->position.y, c.y, 1e-12);
    EXPECT_EQ(s->previous_position.x, 32.5);
    TwoDPoint q(1.0, 1.0);
    // Adds the last displacement divided by the second argument: for the first case q.x becomes 1
    // + (34.5 - 32.5) / 2 = 2. It needs previous_position as the move left it.
    s->UpdatePosition(q, 2);
    EXPECT_NEAR(q.x, 1.0 + (c.x - 32.5) / 2, 1e-12);
  }
  // Same pattern as the position: 0.5 * 8 + 3 * 2 = 10. The next call would give 10 - 30 = -20, so
  // the flux is halved to 5 instead.
  s->ChangeFlux(2.0, 3.0, 0.5);
  EXPECT_EQ(s->flux, 10.0);
  EXPECT_EQ(s->previous_flux, 8.0);
  s->ChangeFlux(-30.0, 1.0);
  EXPECT_EQ(s->flux, 5.0);
}

// The PRF between samples, written from the sample geometry: sample k's
// centre lies at k + 0.5, the source at sample coordinate size / 2.
double prf_between(const std::vector<double>& p, int n, double u, double v) {
  // Picks the sample whose centre is at or below the point. For the middle of a 51-sample table, u
  // = 25.5 gives i = 25 and fraction 0, so the result is that sample. The neighbours i + 1 and j +
  // 1 are read even at fraction 0, so both must lie inside the table.
  const int i = static_cast<int>(std::floor(u - 0.5)), j = static_cast<int>(std::floor(v - 0.5));
  const double fu = u - 0.5 - i, fv = v - 0.5 - j;
  auto at = [&](int a, int b) { return p[static_cast<size_t>(b) * n + a]; };
  return (1 - fu) * (1 - fv) * at(i, j) + fu * (1 - fv) * at(i + 1, j) +
         (1 - fu) * fv * at(i, j + 1) + fu * fv * at(i + 1, j + 1);
}

// The model of area pixel (c, r) of a source at frame position (x, y).
double expected_model(const MemoryPrf& prf, const PointSource& s, int slot, int c, int r) {
  // One size and one factor serve both axes, so this holds for square tables such as those of
  // use_prf.
  const int n = prf.getX(), f = prf.getRESCALE_X();
  // Offset of the pixel centre from the source in frame pixels. FitX / 2 is an integer division:
  // for 5 pixels, column 2 is the middle one and sits on cx. Multiplying by f turns the offset
  // into samples.
  const double px = s.Array_border->cx[slot] + (c - s.FitX / 2) - s.LocalPS[slot].x;
  const double py = s.Array_border->cy[slot] + (r - s.FitY / 2) - s.LocalPS[slot].y;
  return s.flux * prf_between(prf.samples(), n, n / 2.0 + f * px, n / 2.0 + f * py);
}

TEST_F(SourceChain, ModelImagesSampleThePrfAtThePixelCentres) {
  auto s = source(5, 7, 3.25);
  // Slot 0 on the pixel centre: the model is F times the centre grid.
  place(*s, 0, 20.5, 11.5);
  place(*s, 1, 20.5, 11.5);
  // Set after place so that the area stays around pixel centre (20.5, 11.5) while the source moves
  // off it. Calling place with the new position would recentre the area.
  s->LocalPS[1] = TwoDPoint(20.93, 10.61);
  s->ComputeImage(0);
  const std::vector<double>& p = prf->samples();
  for (int r = 0; r < 7; ++r) {
    for (int c = 0; c < 5; ++c) {
      // One pixel is 5 samples and the centre sample is 25. Column 0 therefore reads sample 15 and
      // row 0 reads sample 10.
      const double centre = p[static_cast<size_t>(25 + 5 * (r - 3)) * 51 + 25 + 5 * (c - 2)];
      EXPECT_NEAR(s->Image(0)[r * 5 + c], 3.25 * centre, 1e-14);
      EXPECT_NEAR(s->Image(1)[r * 5 + c], expected_model(*prf, *s, 1, c, r), 1e-13);
    }
  }
  // The backup holds the images before a recomputation.
  const std::vector<double> before = s->PSImage;
  s->LocalPS[0] = TwoDPoint(19.2, 12.3);
  // The argument 1 asks for the current images to be put in the backup before they are recomputed.
  // UndoPositionChange(1) depends on that backup, and the exact comparison below shows that the
  // images are restored, not computed again.
  s->ComputeImage(1);
  for (size_t k = 0; k < before.size(); ++k) EXPECT_EQ(s->backupPSImage[k], before[k]);
  s->UndoPositionChange(1);
  EXPECT_EQ(s->PSImage, before);
}

TEST_F(SourceChain, PrfVarianceScalesWithTheSquareOfTheFlux) {
  std::vector<double> variance = starfit_test::smooth_prf(51, 51);
  for (double& v : variance) v *= 0.01;
  // Replaces the fixture's table by one with variance samples, so the static pointer has to be set
  // again.
  prf = std::make_unique<MemoryPrf>(51, 51, 5, 5, starfit_test::smooth_prf(51, 51), variance);
  PointSource::SetPRF_Array(prf.get());
  auto s = source(5, 5, 3.0);
  place(*s, 0, 20.5, 11.5);
  place(*s, 1, 20.5, 11.5);
  s->ComputeImage(0);
  // Sample (25, 25) is the middle of the table and index 12 the middle of a 5 x 5 area, row 2,
  // column 2. With the source on the pixel centre the two coincide and no interpolation enters.
  const double centre = variance[25 * 51 + 25];
  EXPECT_NEAR(s->Sigma(1)[12], 9.0 * centre, 1e-15);
  // Flux becomes 2 * 3 + 0 = 6. RefluxImage then scales the existing images without sampling the
  // PRF again: the model follows the flux, and the variance its square, from 9 to 36. The 1 keeps
  // a backup, which UndoFluxChange(1) needs.
  s->ChangeFlux(0.0, 2.0);
  s->RefluxImage(1);
  EXPECT_NEAR(s->Sigma(1)[12], 36.0 * centre, 1e-14);
  EXPECT_NEAR(s->Image(1)[12], 6.0 * prf->samples()[25 * 51 + 25], 1e-14);
  s->UndoFluxChange(1);
  EXPECT_NEAR(s->Sigma(1)[12], 9.0 * centre, 1e-15);
}

TEST_F(SourceChain, DerivativesAreCentralDifferencesPerSample) {
  auto s = source(5, 5, 2.5);
  place(*s, 0, 30.5, 30.5);
  place(*s, 1, 30.5, 30.5);
  // Offsets of 0.37 and 0.71 samples keep the position off the cell edges, where the slope of the
  // interpolated model jumps and a central difference would mix two cells.
  const double x = 30.5 + 0.37 / 5, y = 30.5 - 0.71 / 5;  // inside sample cells
  s->LocalPS[0] = s->LocalPS[1] = TwoDPoint(x, y);
  s->ComputeImageDerivatives();
  // The model is linear within a sample cell: a step of a tenth of a
  // sample stays inside it, and the differences are exact to rounding.
  const double h = 0.02, rx = 5;
  // Moves slot 0 and recomputes its image while the border stays put. The pixels are returned as a
  // copy because the next call overwrites the buffer. The derivatives are computed beforehand, as
  // they need the position set above.
  auto model_at = [&](double px, double py) {
    s->LocalPS[0] = TwoDPoint(px, py);
    s->ComputeImage(0);
    return std::vector<double>(s->Image(0), s->Image(0) + 25);
  };
  const std::vector<double> xp = model_at(x + h, y), xm = model_at(x - h, y);
  const std::vector<double> yp = model_at(x, y + h), ym = model_at(x, y - h);
  for (int k = 0; k < 25; ++k) {
    // The stored derivatives are per PRF sample and for unit flux, so the difference per pixel is
    // divided by 5 and by the flux. The minus sign is there because moving the source to the right
    // moves each pixel to the left in the table.
    const double dx = (xp[k] - xm[k]) / (2 * h) / (-rx) / s->flux;
    const double dy = (yp[k] - ym[k]) / (2 * h) / (-rx) / s->flux;
    EXPECT_NEAR(s->PSImageXDerivative[k], dx, 1e-9 * std::fabs(dx)) << k;
    EXPECT_NEAR(s->PSImageYDerivative[k], dy, 1e-9 * std::fabs(dy)) << k;
  }
}

TEST_F(SourceChain, FramePositionsFollowTheGrfPositionAndTheCopies) {
  use_prf(101, 5);
  use_geometry();
  auto s = source(5, 5, 10.0);
  s->position = TwoDPoint(32.5, 30.5);
  s->AcceptImage(64, 64, 0);
  s->AcceptImage(64, 64, 1);
  // The search replaces the chain by copies: their frame positions are
  // the copied source's, before any recomputation.
  s->LocalPS[1] = TwoDPoint(33.25, 29.75);
  PointSource copy(*s);
  EXPECT_EQ(copy.LocalPS[1].x, 33.25);
  PointSource assigned;
  assigned.Initialize(copy);
  EXPECT_EQ(assigned.LocalPS[1].y, 29.75);
  // The source, its copy and the one initialized from it share a single border, which counts three
  // holders.
  EXPECT_EQ(s->Array_border->references, 3);
  // A fitted position inside every region: its own frame positions.
  s->position = TwoDPoint(35.0, 28.0);
  s->SetLocalPositions();
  EXPECT_NEAR(s->LocalPS[0].x, 34.5, 1e-8);
  EXPECT_NEAR(s->LocalPS[1].y, 27.5, 1e-8);
  EXPECT_EQ(s->position.x, 35.0);
  // Outside slot 0's region: pulled in there, and the pulled-in position
  // carries on to slot 1.
  s->position = TwoDPoint(45.0, 28.0);
  s->SetLocalPositions();
  EXPECT_NEAR(s->LocalPS[1].x, 39.9 * 0.999, 1e-8);
  EXPECT_EQ(s->position.x, 45.0);
}

TEST_F(SourceChain, StartingFluxesAndTheDeblendStatus) {
  use_prf(101, 5);
  use_geometry();
  auto head = source(5, 5, 12.0);
  // The head's flux is a sum of three estimates, so 12 / 3 = 4. The second source has no estimate
  // but two positive maxima summing to 9, which gives 4.5. The third has neither and keeps its
  // 4.0; had copying the head carried estimate_count along, it would come out as 1.33.
  head->estimate_count = 3;
  head->next = new PointSource(*head);
  head->next->sum_of_maxima = 9.0;
  head->next->positive_count = 2;
  head->next->next = new PointSource(*head);
  head->next->next->flux = 4.0;
  head->NormalizeAllFluxes();
  EXPECT_EQ(head->flux, 4.0);
  EXPECT_EQ(head->next->flux, 4.5);
  EXPECT_EQ(head->next->next->flux, 4.0);

  // Within the fitting area of the start (+-2.5 px) in every frame, or not.
  head->position = TwoDPoint(32.5, 30.5);
  head->AcceptImage(64, 64, 0);
  head->AcceptImage(64, 64, 1);
  // 2 px from the head is within the half area of 2.5 px, the 4 px of the third source is not.
  // Just the third gets the added O.
  head->next->position = TwoDPoint(34.5, 30.5);
  head->next->next->position = TwoDPoint(36.5, 30.5);
  head->CheckDeblendStatus();
  EXPECT_EQ(head->deblend, "N");
  EXPECT_EQ(head->next->deblend, "N");
  EXPECT_EQ(head->next->next->deblend, "NO");
  // User mode tests the allowed shift instead.
  USER_INPUT = 1;
  MAX_SHIFT_X = MAX_SHIFT_Y = 2.0;
  head->next->CheckDeblendStatus();
  EXPECT_EQ(head->next->deblend, "NO");
  head->DeleteTheTrail();
}

TEST_F(SourceChain, DeblendMarksAndTheDetectionMapLine) {
  auto head = source(5, 5, 4.0);
  head->next = new PointSource(*head);
  // Called on the head, it marks the whole chain. The active mark is then appended after the P,
  // and unsetting it removes the A and leaves the P in place.
  head->SetPassiveDeblending();
  EXPECT_EQ(head->next->deblend, "P");
  head->SetActiveDeblending();
  EXPECT_EQ(head->deblend, "PA");
  head->UnsetActiveDeblending();
  EXPECT_EQ(head->deblend, "P");
  // Here N stands for no deblending: the active mark replaces it and gives "A", not "NA". The
  // outside mark is appended to whatever is there.
  head->next->deblend = "N";
  head->next->SetActiveDeblending();
  EXPECT_EQ(head->next->deblend, "A");
  head->next->SetOutsideDeblending();
  EXPECT_EQ(head->next->deblend, "AO");
  head->detection_id = head->next->detection_id = 9;
  head->tile = head->next->tile = 3;
  head->position = TwoDPoint(1.25, 2.5);
  head->next->position = TwoDPoint(3.0, 4.0);
  std::string out;
  // One line per source: detection id, number of sources in the chain, x and y with six decimals,
  // tile, then the given rest of the map line. That rest brings its own newline, so none is added.
  head->Write_OutTilelink(out, "2,1,5\n");
  EXPECT_EQ(out, "9,2,1.250000,2.500000,3,2,1,5\n9,2,3.000000,4.000000,3,2,1,5\n");
  head->DeleteTheTrail();
}

}  // namespace
