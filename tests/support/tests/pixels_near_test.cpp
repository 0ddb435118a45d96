// The pixel comparison's verdicts and the pixels its messages name.
#include "tests/support/pixels_near.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using skyweave::testing::pixels_near;

TEST(FitsReadback, PixelsNearVerdicts) {
  const double nan = std::nan(""), inf = INFINITY;
  std::vector<double> e = {1.0, 2.0, nan, inf, 100.0, 0.0};
  EXPECT_TRUE(pixels_near(e, e, 3, 2, 0.0));
  std::vector<double> a = e;
  a[4] = 100.5;
  EXPECT_FALSE(pixels_near(a, e, 3, 2, 0.1));
  EXPECT_TRUE(pixels_near(a, e, 3, 2, 0.0, 0.01));  // relative tolerance
  a = e;
  a[2] = 0.0;  // a number where NaN is expected
  ::testing::AssertionResult r = pixels_near(a, e, 3, 2, 1e9);
  EXPECT_FALSE(r);
  EXPECT_NE(std::string(r.message()).find("(ix 2, iy 0, iz 0)"), std::string::npos) << r.message();
  a = e;
  a[3] = -inf;
  EXPECT_FALSE(pixels_near(a, e, 3, 2, 1e9));
  a = e;
  a[5] = 1.0;
  r = pixels_near(a, e, 3, 1, 0.5);  // two planes of 3 x 1
  EXPECT_NE(std::string(r.message()).find("(ix 2, iy 0, iz 1)"), std::string::npos) << r.message();
  EXPECT_FALSE(pixels_near({1.0}, e, 3, 2, 0.0));  // sizes differ
}
