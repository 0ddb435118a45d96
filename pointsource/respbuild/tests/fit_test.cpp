// The star fit in-process: accuracy against the truth the test computes,
// the best cost equal to the cost of the returned parameters, the peak
// search and the start variance, the -d centre line and the division by
// the central sums.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "pixcore/table_output.h"
#include "pixcore/tests/test_support.h"
#include "pointsource/respbuild/respbuild.h"
#include "pointsource/respbuild/tests/grid_reference.h"
#include "pointsource/respbuild/tests/respbuild_fixtures.h"

namespace {

using respbuild::ImageStack;
using respbuild_test::StampSpec;

char const* kNoTable[] = {"No_Table", "notable", "NOTABLE"};

class FitTest : public pixcore_test::PixcoreTest {
 protected:
  void SetUp() override {
    PixcoreTest::SetUp();
    ImageStack::Default_BoxX = ImageStack::Default_BoxY = 7;
    ImageStack::Default_FitX = ImageStack::Default_FitY = 5;
    ImageStack::Min_ImageX = ImageStack::Min_ImageY = 2147483647;
  }
};

void fill(ImageStack& stack, const std::vector<std::vector<float>>& pixels,
          const std::vector<std::pair<int, int>>& sizes) {
  respbuild_test::fill_stack(stack, pixels, sizes);
}

std::vector<float> as_floats(const std::vector<double>& v) { return {v.begin(), v.end()}; }

// The box of w x h pixels about (px, py).
std::vector<float> cut(const std::vector<float>& data, int width, int px, int py, int w, int h) {
  std::vector<float> box;
  for (int y = py - h / 2; y <= py + h / 2; ++y) {
    for (int x = px - w / 2; x <= px + w / 2; ++x)
      box.push_back(data[static_cast<size_t>(y * width + x)]);
  }
  return box;
}

TEST_F(FitTest, FitsPositionVarianceAndFluxOfPixelIntegratedStars) {
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> offset(-0.5, 0.5);
  const double sigma = 1.06;
  std::vector<std::vector<float>> pixels;
  std::vector<std::pair<double, double>> truth;
  for (int k = 0; k < 40; ++k) {
    StampSpec s;
    s.stars = {{10.5 + offset(random), 10.5 + offset(random), 1.0e5, sigma}};
    s.noise_sigma = 2.0;
    s.noise_seed = 100 + static_cast<std::uint64_t>(k);
    truth.emplace_back(s.stars[0].x, s.stars[0].y);
    pixels.push_back(as_floats(respbuild_test::stamp_pixels(s)));
  }
  ImageStack stack;
  fill(stack, pixels, std::vector<std::pair<int, int>>(40, {21, 21}));
  pixcore::TableOutputList table(kNoTable, pixcore::kOptionalQuiet, 7, 0);
  stack.ComputeCentroids();
  ASSERT_TRUE(stack.FluxPositionFit(5, table));
  EXPECT_EQ(stack.have_flux, 1);
  for (size_t k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(stack.X_Center[k], truth[k].first, 0.02);
    EXPECT_NEAR(stack.Y_Center[k], truth[k].second, 0.02);
    EXPECT_NEAR(stack.fitted_flux[k], 1.0e5, 1.5e3);
  }
  // The variance and the cost of each fit, from AnnealFit on the stamp's
  // box about its peak.
  for (size_t k = 0; k < 40; ++k) {
    SCOPED_TRACE(k);
    int px = 10, py = 10;
    for (int y = 7; y <= 13; ++y) {
      for (int x = 7; x <= 13; ++x) {
        if (pixels[k][static_cast<size_t>(y * 21 + x)] >
            pixels[k][static_cast<size_t>(py * 21 + px)]) {
          px = x;
          py = y;
        }
      }
    }
    const std::vector<float> box = cut(pixels[k], 21, px, py, 5, 5);
    float flux = 0.0f;
    for (float v : box) flux += v;
    float x = 2.5f, y = 2.5f, chi2 = 0.0f;
    const float c = box[12];
    float s2 = 2.0f / std::log(std::fabs(c * c * c * c / (box[11] * box[13] * box[7] * box[17])));
    respbuild::AnnealFit(box.data(), 5, 5, &x, &y, &s2, &flux, 5, &chi2);
    EXPECT_NEAR(s2, sigma * sigma + 1.0 / 12.0, 0.03 * (sigma * sigma + 1.0 / 12.0));
    EXPECT_EQ(respbuild::func(box.data(), 5, 5, x, y, s2, flux), chi2);
    EXPECT_NEAR(x + static_cast<float>(px - 2), stack.X_Center[k], 1e-5);
  }
}

// The printed lines of a fit with -d, and the fitted stamp.
struct Printed {
  std::string text;
  float x = 0, y = 0;
};

Printed fit_one(const std::vector<float>& pixels, int w, int h) {
  ImageStack stack;
  fill(stack, {pixels}, {{w, h}});
  pixcore::TableOutputList table(kNoTable, pixcore::kOptionalQuiet, 7, 0);
  pixcore::object::Stat.debug = 1;
  Printed p;
  p.text = pixcore_test::captured_stdout([&] {
    stack.ComputeCentroids();
    EXPECT_TRUE(stack.FluxPositionFit(5, table));
  });
  p.x = stack.X_Center[0];
  p.y = stack.Y_Center[0];
  return p;
}

TEST_F(FitTest, PeakSearchStartVarianceAndTheCentroidLine) {
  {  // the brightest pixel two columns right of the centre
    StampSpec s;
    s.stars = {{12.5, 10.5, 1.0e5, 1.06}};
    const Printed p = fit_one(as_floats(respbuild_test::stamp_pixels(s)), 21, 21);
    EXPECT_NE(p.text.find("center old/new = (10,10) (12,10)\n"), std::string::npos) << p.text;
    EXPECT_NEAR(p.x, 12.5, 0.02);
  }
  {  // two equal maxima: the first in row order wins
    StampSpec s;
    s.stars = {{10.5, 10.5, 1.0e4, 1.5}};
    std::vector<float> pixels = as_floats(respbuild_test::stamp_pixels(s));
    pixels[11 * 21 + 8] = pixels[9 * 21 + 12] = 5.0e4f;
    const Printed p = fit_one(pixels, 21, 21);
    EXPECT_NE(p.text.find("center old/new = (10,10) (12,9)\n"), std::string::npos) << p.text;
  }
  {  // exp(-r^2/3) at pixel centres: the start variance is 1.5
    std::vector<float> pixels(441);
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 21; ++x) {
        const double r2 = (x - 10.0) * (x - 10.0) + (y - 10.0) * (y - 10.0);
        pixels[static_cast<size_t>(y * 21 + x)] = static_cast<float>(1000.0 * std::exp(-r2 / 3.0));
      }
    }
    const Printed p = fit_one(pixels, 21, 21);
    const size_t at = p.text.find("in/out sigma2 ");
    ASSERT_NE(at, std::string::npos) << p.text;
    EXPECT_NEAR(std::stod(p.text.substr(at + 14)), 1.5, 1e-5) << p.text;
  }
  {  // -d prints the centroid the test computes as the old centre
    StampSpec s;
    s.stars = {{9.8, 11.2, 3.0e4, 1.3}};
    s.noise_sigma = 1.0;
    const std::vector<float> pixels = as_floats(respbuild_test::stamp_pixels(s));
    double sum = 0, sx = 0, sy = 0;
    for (int y = 0; y < 21; ++y) {
      for (int x = 0; x < 21; ++x) {
        const double v = pixels[static_cast<size_t>(y * 21 + x)];
        sum += v;
        sx += (x + 0.5) * v;
        sy += (y + 0.5) * v;
      }
    }
    const Printed p = fit_one(pixels, 21, 21);
    double cx = 0, cy = 0;
    const size_t at = p.text.find(" in x,y = ");
    ASSERT_NE(at, std::string::npos) << p.text;
    ASSERT_EQ(std::sscanf(p.text.c_str() + at, " in x,y = %lf,%lf", &cx, &cy), 2) << p.text;
    EXPECT_NEAR(cx, sx / sum, 1e-4);
    EXPECT_NEAR(cy, sy / sum, 1e-4);
  }
}

TEST_F(FitTest, RefluxDividesByTheCentralSumOfTheSmallestStampsSize) {
  StampSpec big, small;
  big.stars = {{10.5, 10.5, 1.0e4, 2.5}};
  small.nx = small.ny = 15;
  small.stars = {{7.5, 7.5, 2.0e4, 2.5}};
  const std::vector<float> a = as_floats(respbuild_test::stamp_pixels(big));
  const std::vector<float> b = as_floats(respbuild_test::stamp_pixels(small));
  ImageStack stack;
  fill(stack, {a, b}, {{21, 21}, {15, 15}});
  pixcore::TableOutputList table(kNoTable, pixcore::kOptionalQuiet, 7, 0);
  ASSERT_TRUE(stack.FluxPositionFit(-1, table));  // no fit: have_flux stays 0
  stack.Deflux();
  // Box of 15 x 15 about pixel (10, 10) of the big stamp, the whole small one.
  double sum_a = 0, sum_b = 0;
  for (int y = 3; y <= 17; ++y)
    for (int x = 3; x <= 17; ++x) sum_a += a[static_cast<size_t>(y * 21 + x)];
  for (float v : b) sum_b += v;
  for (size_t i = 0; i < a.size(); ++i)
    EXPECT_FLOAT_EQ(stack.Data[0][i], a[i] / static_cast<float>(sum_a));
  for (size_t i = 0; i < b.size(); ++i)
    EXPECT_FLOAT_EQ(stack.Data[1][i], b[i] / static_cast<float>(sum_b));
  // A stamp of zero flux is not divided into infinities: it is unusable.
  ImageStack zero;
  fill(zero, {std::vector<float>(441, 0.0f)}, {{21, 21}});
  zero.Deflux();
  EXPECT_EQ(zero.bad_image_index[0], respbuild::flag::kUnusableStar);
  EXPECT_EQ(zero.Data[0][0], 0.0f);
}

}  // namespace
