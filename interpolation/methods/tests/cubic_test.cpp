// Cubic convolution: the kernel, blank pixels and MAX_BAD_PIXELS in the
// backward direction, the edge renormalisation, the bad coverage and weight
// normalisation of the forward direction, the one-row spectral
// neighbourhood and the traces.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "interpolation/methods/tests/warp_fixtures.h"
#include "support/polygon/nanvalue.h"

namespace {

using namespace warp_test;

const double kNaN = nanvalue_blank_double();

std::unique_ptr<WarpSetup> setup_on(const GridSpec& grid, int n = 20) {
  const FrameDescription frame = input_frame(n);
  return make_setup(frame, grf_for(frame, grid));
}
const GridSpec& grid(Grid kind) {
  for (const GridSpec& g : all_grids())
    if (g.kind == kind) return g;
  return all_grids().front();
}

TEST(CubicKernel, ValuesAtZeroHalfOneAndAHalfAndTwo) {
  struct Case {
    double a, d, h;
  };
  const Case cases[] = {
      {-0.5, 0.0, 1.0}, {-0.5, 0.5, 0.5625},   {-0.5, 1.0, 0.0},       {-0.5, 1.5, -0.0625},
      {-0.5, 2.0, 0.0}, {-0.75, 0.5, 0.59375}, {-0.75, 1.5, -0.09375}, {-0.75, 2.0, 0.0},
      {-1.0, 0.0, 1.0}, {-1.0, 1.0, 0.0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(cubic_convolution_kernel(c.d, c.a), c.h, 1e-15) << "a " << c.a << " d " << c.d;
}

// Independent 4 x 4 reference at library position (x, y): columns and rows
// floor(x - 0.5) - 1 .. + 2, blanks and off-image points dropped and their
// weight reported.
struct Reference {
  double sum = 0.0, blank_weight = 0.0;
};
Reference reference(const std::vector<double>& img, int n, double x, double y, double a) {
  Reference r;
  const int c0 = static_cast<int>(std::floor(x - 0.5)) - 1;
  const int r0 = static_cast<int>(std::floor(y - 0.5)) - 1;
  for (int j = r0; j < r0 + 4; ++j)
    for (int i = c0; i < c0 + 4; ++i) {
      const double w = cubic_convolution_kernel(std::fabs(i + 0.5 - x), a) *
                       cubic_convolution_kernel(std::fabs(j + 0.5 - y), a);
      if (i < 0 || j < 0 || i >= n || j >= n || iznand(img[j * n + i]))
        r.blank_weight += w;
      else
        r.sum += w * img[j * n + i];
    }
  return r;
}

// Output pixel (18, 18) of the shifted grid samples the input at library
// (9.7, 9.3): columns 9, 10 | 11, 8 and rows 9, 8 | 7, 10 (closest first,
// then the others).
TEST(CubicBackward, BlankPixelsAndMaxBadPixels) {
  struct Case {
    const char* name;
    int bx, by;  // the blank input pixel
    int max_bad;
    bool blank;  // the output is blank
  };
  const Case cases[] = {
      {"closest, any MAX_BAD_PIXELS", 9, 9, 16, true},
      {"closest, diagonal", 10, 8, 16, true},
      {"other, MAX_BAD_PIXELS 0", 11, 7, 0, true},
      {"other, MAX_BAD_PIXELS 1", 11, 7, 1, false},
      {"row behind, MAX_BAD_PIXELS 0", 8, 10, 0, true},
      {"row behind, MAX_BAD_PIXELS 1", 8, 10, 1, false},
      {"outside the neighbourhood", 12, 9, 0, false},
  };
  const int n = 20, oi = 18, oj = 18;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = setup_on(grid(Grid::kShift));
    s->opts.max_bad_pixels = c.max_bad;
    double x, y;
    ASSERT_TRUE(output_centre_in_input(*s, oi, oj, &x, &y));
    ASSERT_NEAR(x - 0.5, 9.7, 1e-9);
    ASSERT_NEAR(y - 0.5, 9.3, 1e-9);
    std::vector<double> input = ramp_with_star(n);
    input[c.by * n + c.bx] = kNaN;
    const WarpResult r = run_method(*s, 4, input);
    const std::size_t o = oj * s->opts.image_x + oi;
    if (c.blank) {
      EXPECT_TRUE(iznand(r.image[o]));
      EXPECT_EQ(r.covg[o], 0.0);
      continue;
    }
    const Reference ref = reference(input, n, x - 0.5, y - 0.5, -0.5);
    EXPECT_NEAR(r.covg[o], 1.0 - ref.blank_weight, 1e-12);
    EXPECT_NEAR(r.image[o], ref.sum / (1.0 - ref.blank_weight), 1e-10);
  }
}

// On the frame's own grid every sample sits on a pixel centre (column
// offsets 0, +1, +2 and -1, rows alike): a blank at distance 2 in the first
// three rows is not examined, one in the row behind is.
TEST(CubicBackward, DistanceTwoCountsOnlyInTheRowBehind) {
  const int n = 20;
  struct Case {
    int dx, dy;
    bool blank;
  };
  const Case cases[] = {{2, 0, false}, {0, 2, false}, {2, -1, true}, {-1, 0, true}, {1, 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "blank at offset " << c.dx << ", " << c.dy);
    auto s = setup_on(grid(Grid::kIdentity));
    double x, y;
    ASSERT_TRUE(output_centre_in_input(*s, 10, 10, &x, &y));
    ASSERT_EQ(x, 11.0);  // the sample sits exactly on the centre
    ASSERT_EQ(y, 11.0);
    std::vector<double> input = ramp_with_star(n);
    input[(10 + c.dy) * n + 10 + c.dx] = kNaN;
    const WarpResult r = run_method(*s, 4, input);
    const std::size_t o = 10 * n + 10;
    EXPECT_EQ(iznand(r.image[o]), c.blank);
    if (!c.blank) {
      EXPECT_NEAR(r.image[o], input[o], 1e-9);
    }
  }
}

TEST(CubicBackward, EdgePixelsAreRenormalised) {
  auto s = setup_on(grid(Grid::kShift));
  const std::vector<double> input(s->input_size(), 7.0);
  const WarpResult r = run_method(*s, 4, input);
  int partial = 0;
  for (std::size_t o = 0; o < r.image.size(); ++o) {
    if (iznand(r.image[o])) continue;
    EXPECT_NEAR(r.image[o], 7.0, 1e-12);
    if (std::fabs(r.covg[o] - 1.0) > 1e-9) ++partial;
  }
  EXPECT_GT(partial, 0);
  EXPECT_TRUE(iznand(r.image[0]));  // the pre-fill stays where the centre misses the frame
}

// Forward with a blank input pixel p: compared with the same frame with 0
// at p, every output pixel holds good sum / (1 - bad) and coverage 1 - bad.
TEST(CubicForward, BadCoverageRenormalises) {
  const GridSpec two_thirds{"scale 2/3", Grid::kHalf, 2.0 / 3.0, 0.0, 0.0, 0.0};
  for (const GridSpec& g : {grid(Grid::kShift), grid(Grid::kDouble), two_thirds}) {
    SCOPED_TRACE(g.name);
    auto s = setup_on(g);
    s->opts.conserve_flux = 1;
    std::vector<double> blanked = ramp_with_star(20), zeroed = blanked;
    blanked[9 * 20 + 11] = kNaN;
    zeroed[9 * 20 + 11] = 0.0;
    const WarpResult b = run_method(*s, 4, blanked), z = run_method(*s, 4, zeroed);
    int reached = 0;
    for (std::size_t o = 0; o < b.image.size(); ++o) {
      if (b.bad[o] == 0.0 || b.bad[o] >= 1.0 || z.covg[o] <= 0.0) continue;
      ++reached;
      EXPECT_NEAR(b.image[o] * (1.0 - b.bad[o]), z.image[o], 1e-9 * std::fabs(z.image[o]) + 1e-12);
      EXPECT_NEAR(b.covg[o], 1.0 - b.bad[o], 1e-15);
    }
    EXPECT_GT(reached, 0);
  }
}

TEST(CubicForward, WeightsOfOnePixelSumToItsArea) {
  const GridSpec ratio_1_5{"ratio 1.5", Grid::kHalf, 1.0 / 1.5, 0.0, 0.0, 0.0};
  auto s = setup_on(ratio_1_5);
  s->opts.conserve_flux = 1;
  std::vector<double> input(s->input_size(), 0.0);
  input[10 * 20 + 10] = 1.0;
  const WarpResult r = run_method(*s, 4, input);
  double total = 0.0;
  for (double v : r.image) total += iznand(v) ? 0.0 : v;
  EXPECT_NEAR(s->area_ratio(), 2.25, 1e-9);
  EXPECT_NEAR(total, 2.25, 1e-9);
}

// A blank pixel landing on an output pixel centre takes the whole weight
// there: bad coverage 1 leaves nothing to renormalise by.
TEST(CubicForward, BadCoverageOfOneIsBlank) {
  auto s = setup_on(grid(Grid::kIdentity));
  s->opts.conserve_flux = 1;
  std::vector<double> input = ramp_with_star(20);
  input[5 * 20 + 6] = kNaN;
  const WarpResult r = run_method(*s, 4, input);
  EXPECT_NEAR(r.bad[5 * 20 + 6], 1.0, 1e-9);
  EXPECT_TRUE(iznand(r.image[5 * 20 + 6]));
  EXPECT_EQ(r.covg[5 * 20 + 6], 0.0);
  for (std::size_t o : {5 * 20 + 5, 5 * 20 + 7, 6 * 20 + 6}) {
    EXPECT_NEAR(r.image[o], input[o], 1e-9);
    EXPECT_NEAR(r.covg[o], 1.0, 1e-9);
  }
}

TEST(CubicForward, WorkArraysThatCannotBeHadStopTheFrame) {
  auto s = setup_on(grid(Grid::kIdentity));
  s->opts.conserve_flux = 1;
  s->plane.inc2[0] = s->plane.inc2[1] = 1e-12;  // input pixels of 1e8 output pixels
  ::testing::internal::CaptureStdout();
  const WarpResult r = run_method(*s, 4, ramp_with_star(20), {}, 1);
  std::fflush(stdout);
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(r.status, 0x110071);
  EXPECT_NE(out.find("Error in allocating memory for bicubical coeffs \n"), std::string::npos);
  for (double v : r.image) ASSERT_EQ(v, 0.0);  // left as pre-filled
}

// Spectral mode: one row of four points on a grid whose rows are the
// input's (the wavelength axis is never resampled), so a frame that varies
// along x only (quadratically) is reproduced at samples away from the x
// edges.
TEST(CubicSpectral, OneRowNeighbourhood) {
  auto s = setup_on(GridSpec{"rows aligned", Grid::kShift, 1.0, 0.0, 0.3, 0.5});
  s->opts.sed = 1;
  std::vector<double> input(s->input_size());
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) input[j * 20 + i] = 1.0 + 0.3 * (i + 1) - 0.02 * (i + 1) * (i + 1);
  input[0] = kNaN;  // far from the samples checked
  const WarpResult r = run_method(*s, 4, input);
  int checked = 0;
  for (int j = 0; j < s->opts.image_y; ++j)
    for (int i = 0; i < s->opts.image_x; ++i) {
      double x, y;
      if (!output_centre_in_input(*s, i, j, &x, &y) || x < 3.0 || x > 18.0 || y < 3.0) continue;
      const std::size_t o = j * s->opts.image_x + i;
      EXPECT_NEAR(r.image[o], 1.0 + 0.3 * x - 0.02 * x * x, 1e-9);
      EXPECT_NEAR(r.covg[o], 1.0, 1e-12);
      ++checked;
    }
  EXPECT_GT(checked, 50);
}

TEST(Cubic, DebugPixelSwitchesTheTraceOn) {
  for (int forward : {0, 1}) {
    SCOPED_TRACE(forward ? "forward" : "backward");
    auto s = setup_on(grid(Grid::kIdentity), 6);
    s->opts.conserve_flux = forward;
    s->opts.debug_mode = 1;
    s->opts.debug_x = 3;
    s->opts.debug_y = 2;
    ::testing::internal::CaptureStdout();
    const std::vector<double> input = ramp_with_star(6);
    const WarpResult r = run_method(*s, 4, input, std::vector<double>(36, 0.5), 1);
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string first = "Output pixel at this position in the interpolated image = (3, 2)\n";
    const std::size_t at = out.find("Output pixel at this position");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(out.compare(at, first.size(), first), 0);  // nothing traced before the debug pixel
    EXPECT_NE(out.find("i 35 Img_Out"), std::string::npos);
    EXPECT_NE(out.find("real k 36 \n"), std::string::npos);
    EXPECT_NEAR(r.image[2 * 6 + 3], input[2 * 6 + 3], 1e-9);
  }
}

}  // namespace
