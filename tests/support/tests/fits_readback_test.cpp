// Read-back helpers: keyword lookup and the pixel comparison's verdicts.
#include "tests/support/fits_readback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/support/temp_dir.h"

using namespace skyweave::testing;

// The six values are read as 3 x 2 with x running fastest, so index 2 is ix 2, iy 0. Each case
// changes one element of a fresh copy, so a verdict has a single cause.
TEST(FitsReadback, PixelsNearVerdicts) {
  const double nan = std::nan(""), inf = INFINITY;
  std::vector<double> e = {1.0, 2.0, nan, inf, 100.0, 0.0};
  EXPECT_TRUE(pixels_near(e, e, 3, 2, 0.0));
  std::vector<double> a = e;
  a[4] = 100.5;
  EXPECT_FALSE(pixels_near(a, e, 3, 2, 0.1));
  // The pixel is 0.5 off at 100: beyond the absolute 0.1 above, but within the relative 0.01,
  // which allows about 1.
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
  // With planes of three pixels, index 5 is 3 * 1 + 2, hence ix 2 in plane iz 1.
  r = pixels_near(a, e, 3, 1, 0.5);  // two planes of 3 x 1
  EXPECT_NE(std::string(r.message()).find("(ix 2, iy 0, iz 1)"), std::string::npos) << r.message();
  EXPECT_FALSE(pixels_near({1.0}, e, 3, 2, 0.0));  // sizes differ
}

TEST(FitsReadback, KeywordLookup) {
  std::vector<std::string> cards = {
      "CTYPE1  = 'RA---TAN'           / type",
      "NAME    = 'O''Brien  '",
      "VAL     =              1.5D-03 / D exponent",
      "N       =                   42",
      "LONGKEYWORDS = 3",
  };
  // Header cards have a fixed length of 80, so the short literals are filled with blanks.
  for (auto& c : cards) c.resize(80, ' ');
  EXPECT_EQ(keyword_value_text(cards, "CTYPE1"), "'RA---TAN'");
  EXPECT_EQ(keyword_string(cards, "CTYPE1"), "RA---TAN");
  // In a FITS string a doubled quote stands for one, and trailing blanks do not count.
  EXPECT_EQ(keyword_string(cards, "NAME"), "O'Brien");
  EXPECT_EQ(keyword_double(cards, "VAL"), 1.5e-3);
  EXPECT_EQ(keyword_long(cards, "N"), 42);
  EXPECT_EQ(keyword_double(cards, "CTYPE1"), std::nullopt);
  // A value with a fraction and exponent is not an integer, so the lookup gives nothing, not a
  // truncated 0.
  EXPECT_EQ(keyword_long(cards, "VAL"), std::nullopt);
  EXPECT_FALSE(find_card(cards, "CTYPE"));  // no prefix matches
  // The text has 11 characters, which is not a whole number of 80-character cards.
  EXPECT_THROW(split_header_string("SIMPLE  = T"), std::invalid_argument);
}

TEST(FitsReadback, MissingFileThrows) {
  TempDir dir;
  EXPECT_THROW(read_fits_image(dir.file("none.fits")), std::runtime_error);
}
