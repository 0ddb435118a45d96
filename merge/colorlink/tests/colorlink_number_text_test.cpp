// The table's number texts equal std::to_chars's, on random values of the
// table's magnitudes, on exact halves that round to even, on values that
// round up to the next power of ten, and on values outside the fast range.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "merge/colorlink/colorlink_number_text.h"
#include "synth/seeded_random.h"

namespace {

std::string expected_text(double v, std::chars_format form, int precision) {
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, v, form, precision).ptr);
}

void expect_same(double v, int precision) {
  char text[400];
  EXPECT_EQ(std::string(text, colorlink_fixed_text(text, v, precision)),
            expected_text(v, std::chars_format::fixed, precision))
      << v << " %." << precision << "f";
  EXPECT_EQ(std::string(text, colorlink_sci_text(text, v, precision)),
            expected_text(v, std::chars_format::scientific, precision))
      << v << " %." << precision << "e";
}

TEST(ColorlinkNumberText, RandomValuesOfEveryMagnitude) {
  skyweave::synth::SeededRandom random(8301);
  for (int k = 0; k < 200000; ++k) {
    const double magnitude = std::pow(10.0, random.uniform(-30.0, 30.0));
    const double v = (random.uniform() < 0.5 ? -1 : 1) * random.uniform() * magnitude;
    expect_same(v, k % 7);
  }
}

TEST(ColorlinkNumberText, HalvesPowersAndSpecialValues) {
  const std::vector<double> values = {
      0.0, -0.0, 0.0625, -0.0625, 0.125, 2.5, 0.5, 1.5, 1234.5, 0.00049999, -0.0001,
      9.9995, 9.99949999, 99999.5, 999950.0, 999949.9, 9.99999999e5, 1e22, 1e23, 1e27, 1e28,
      1e-27, 1e-28, 123456.789, -12345.678, 9.9e12, 4.611686018427388e18, 1e300, 5e-324,
      2.2250738585072014e-308, std::numeric_limits<double>::infinity(),
      -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()};
  for (double v : values)
    for (int precision : {0, 1, 2, 3, 5, 10, 12}) expect_same(v, precision);
  // Exact binary halves, which round to even, at the table's precisions.
  for (int n = 0; n < 4000; ++n) {
    expect_same((n + 0.5) / 8.0, 2);
    expect_same(-(n + 0.5) / 16.0, 3);
    // Decimal halves, a hair to either side of the half in binary.
    expect_same((n + 0.5) / 1000.0, 3);
    expect_same((10000 + n + 0.5) * 1e-9, 4);
  }
}

}  // namespace
