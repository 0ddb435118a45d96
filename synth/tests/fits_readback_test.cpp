// Read-back helpers: keyword lookup and the pixel comparison's verdicts.
#include "synth/fits_readback.h"

#include <gtest/gtest.h>

#include <cmath>

#include "synth/temp_dir.h"

using namespace skyweave::synth;

// Runs the keyword lookups on hand-written header cards, where a missing or wrongly typed value
// comes back empty, while a malformed header string or an absent file throws.
TEST(FitsReadback, KeywordLookup) {
  std::vector<std::string> cards = {
      "CTYPE1  = 'RA---TAN'           / type",
      "NAME    = 'O''Brien  '",
      "VAL     =              1.5D-03 / D exponent",
      "N       =                   42",
      "LONGKEYWORDS = 3",
  };
  for (auto& c : cards) c.resize(80, ' ');
  EXPECT_EQ(keyword_value_text(cards, "CTYPE1"), "'RA---TAN'");
  EXPECT_EQ(keyword_string(cards, "CTYPE1"), "RA---TAN");
  // The doubled quote reads as one, and the padding blanks before the closing quote are dropped.
  EXPECT_EQ(keyword_string(cards, "NAME"), "O'Brien");
  EXPECT_EQ(keyword_double(cards, "VAL"), 1.5e-3);
  EXPECT_EQ(keyword_long(cards, "N"), 42);
  EXPECT_EQ(keyword_double(cards, "CTYPE1"), std::nullopt);
  // A real value is refused as an integer, not truncated to 0.
  EXPECT_EQ(keyword_long(cards, "VAL"), std::nullopt);
  EXPECT_FALSE(find_card(cards, "CTYPE"));  // no prefix matches
  EXPECT_THROW(split_header_string("SIMPLE  = T"), std::invalid_argument);
}

TEST(FitsReadback, MissingFileThrows) {
  TempDir dir;
  EXPECT_THROW(read_fits_image(dir.file("none.fits")), std::runtime_error);
}
