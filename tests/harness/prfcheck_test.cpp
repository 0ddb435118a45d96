// prfcheck's measures: the isolated bright stars, a stamp's border median,
// and the scores of a PRF grid against the injected Gaussian.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "harness/prfcheck.h"

namespace {

TEST(Prfcheck, IsolatedBrightStars) {
  const double arcsec = 1.0 / 3600.0;
  const std::vector<ListedStar> stars = {
      {150.0, 2.0, 5000},                 // alone
      {150.1, 2.0, 6000},                 // 10" from the next
      {150.1, 2.0 + 10 * arcsec, 100},    // faint, but it spoils its neighbour
      {150.2, 2.0, 3000},                 // too faint
      {150.3, 2.0 + 30 * arcsec, 4500}};  // alone
  const std::vector<ListedStar> chosen = isolated_stars(stars, 4000, 22);
  ASSERT_EQ(chosen.size(), 2u);
  EXPECT_EQ(chosen[0].flux, 5000);
  EXPECT_EQ(chosen[1].flux, 4500);
}

TEST(Prfcheck, BorderMedianSkipsTheInsideAndNaNs) {
  std::vector<float> pixels(25, 100.0f);
  for (int i : {0, 1, 2, 3, 4}) pixels[static_cast<size_t>(i)] = 5.0f;
  pixels[10] = std::nanf("");
  // Border: 5 fives, 10 more values of 100 and a NaN; inside untouched.
  EXPECT_EQ(border_median(pixels, 5, 5), 100.0);
  pixels[12] = -1e6f;
  EXPECT_EQ(border_median(pixels, 5, 5), 100.0);
}

TEST(Prfcheck, TheInjectedResponseScoresZero) {
  const int factor = 5;
  const long n = 101;
  const double sigma = 1.6, s = sigma * std::sqrt(2.0);
  std::vector<float> grid(static_cast<size_t>(n * n));
  for (long j = 0; j < n; ++j) {
    for (long l = 0; l < n; ++l) {
      const double dx = static_cast<double>(l - n / 2) / factor;
      const double dy = static_cast<double>(j - n / 2) / factor;
      grid[static_cast<size_t>(j * n + l)] =
          static_cast<float>(3.0 * (std::erf((dx + 0.5) / s) - std::erf((dx - 0.5) / s)) *
                             (std::erf((dy + 0.5) / s) - std::erf((dy - 0.5) / s)));
    }
  }
  const PrfScores scores = score_prf(grid, n, n, factor, sigma);
  EXPECT_LT(scores.centroid_px, 1e-6);
  EXPECT_NEAR(scores.fwhm_px, scores.injected_fwhm_px, 1e-6);
  EXPECT_GT(scores.fwhm_px, 2.3548 * sigma);  // the pixel widens it
  EXPECT_LT(scores.shape, 1e-6);
  // Against a narrower Gaussian the shape residual shows.
  const PrfScores wide = score_prf(grid, n, n, factor, 1.4);
  EXPECT_GT(wide.shape, 0.01);
}

}  // namespace
